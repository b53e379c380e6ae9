// What screen readers and other accessibility clients (at-spi under Linux) see of the clipboard
// viewer's text box (ClipboardTextView): a read-only, multi-line text with its caret and
// selection, through Qt's accessible text interface. The view draws its own lines, so Qt's
// accessibility knows nothing of them without this interface.
#pragma once

#include <QAccessibleWidget>

namespace tessaro {

class ClipboardTextView;

class ClipboardTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit ClipboardTextAccessible(ClipboardTextView* view);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

  private:
    ClipboardTextView* View() const;
};

// Makes QAccessible::queryAccessibleInterface answer every ClipboardTextView with a
// ClipboardTextAccessible; once per program, at the first view.
void InstallClipboardTextAccessible();

}  // namespace tessaro
