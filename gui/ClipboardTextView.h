// The clipboard viewer's text box: a read-only, multi-line view of a text with both scroll bars
// and no wrapping, fast for any length. It keeps the text and the start of each line and draws
// only the lines in view, so a text of a million lines opens at once and scrolls smoothly.
//
// What a read-only text box gives, it gives too: a caret and a selection (mouse, Shift with the
// arrow keys, Page Up/Down, Home/End, Ctrl+Home/End; Ctrl+A), Ctrl+C and the context menu's
// Copy (the selected text exactly as it is held, line breaks as they came: CR LF stays CR LF),
// and an accessible text interface (QAccessibleTextInterface), through which screen readers and
// other at-spi clients read the text, the caret and the selection.
//
// Positions are offsets into the text as held, in UTF-16 units; a position never falls between
// the CR and the LF of a line break.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QTextOption>
#include <vector>

class QTextLayout;

namespace tessaro {

class ClipboardTextView : public QAbstractScrollArea {
  public:
    explicit ClipboardTextView(QWidget* parent = nullptr);

    // Lines end at CR LF, LF or CR. The caret goes to the start, the selection is cleared.
    void setPlainText(const QString& text);
    // The lines joined by LF, as a plain-text box gives its text back.
    QString toPlainText() const;
    // The text as held, line breaks as they came.
    const QString& Text() const { return text_; }
    int blockCount() const { return static_cast<int>(starts_.size()); }  // lines; at least 1
    QString Line(int index) const;
    int FirstVisibleLine() const;

    qsizetype CaretPosition() const { return caret_; }
    qsizetype SelectionStart() const { return std::min(anchor_, caret_); }
    qsizetype SelectionEnd() const { return std::max(anchor_, caret_); }
    QString SelectedText() const;
    // Selects from anchor to caret (the caret ends at `caret`); positions are kept inside the
    // text and out of the middle of a CR LF. The caret is scrolled into view unless `scroll`
    // is false.
    void SetSelection(qsizetype anchor, qsizetype caret, bool scroll = true);
    void SetCaretPosition(qsizetype position) { SetSelection(position, position); }
    // Ctrl+A: the view stays where it is.
    void SelectAll() { SetSelection(0, text_.size(), false); }
    // Puts the selected text on the clipboard; nothing when nothing is selected.
    void Copy() const;

    // Where the character at `position` is drawn, in viewport coordinates; the position under a
    // viewport point (the nearest one on its line).
    QRect CharacterRect(qsizetype position) const;
    qsizetype PositionAt(QPoint point) const;
    // Scrolls so that `position` is in view.
    void EnsureVisible(qsizetype position);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void UpdateScrollBars();
    int LineHeight() const;
    int VisibleLines() const;
    int LineOf(qsizetype position) const;
    qsizetype LineStart(int line) const { return starts_[static_cast<std::size_t>(line)]; }
    qsizetype LineEnd(int line) const { return ends_[static_cast<std::size_t>(line)]; }
    // The line laid out as it is drawn (tabs, font), for drawing and for positions in it.
    void LayOut(QTextLayout& layout, int line) const;
    qsizetype Keep(qsizetype position) const;  // inside the text, never inside a CR LF
    qsizetype NextPosition(qsizetype position) const;
    qsizetype PreviousPosition(qsizetype position) const;
    // The position on `line` nearest to the column of `position` on its own line.
    qsizetype SameColumn(qsizetype position, int line) const;

    QString text_;
    std::vector<qsizetype> starts_{0};  // where each line starts
    std::vector<qsizetype> ends_{0};    // where each line ends (before its line break)
    qsizetype widestColumns_ = 0;       // the longest line in columns, tabs expanded
    qsizetype caret_ = 0;
    qsizetype anchor_ = 0;
    bool dragging_ = false;
    QTextOption option_;
};

}  // namespace tessaro
