// The clipboard viewer's text box: a read-only, multi-line view of a text with both scroll bars
// and no wrapping, fast for any length. It keeps the text and the start of each line and draws
// only the lines in view, so a text of a million lines opens at once and scrolls smoothly.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <vector>

namespace tessaro {

class ClipboardTextView : public QAbstractScrollArea {
  public:
    explicit ClipboardTextView(QWidget* parent = nullptr);

    // Lines end at CR LF, LF or CR.
    void setPlainText(const QString& text);
    // The lines joined by LF, as a plain-text box gives its text back.
    QString toPlainText() const;
    int blockCount() const { return static_cast<int>(starts_.size()); }  // lines; at least 1
    QString Line(int index) const;
    int FirstVisibleLine() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void UpdateScrollBars();
    int LineHeight() const;

    QString text_;
    std::vector<qsizetype> starts_{0};  // where each line starts
    std::vector<qsizetype> ends_{0};    // where each line ends (before its line break)
    qsizetype widestColumns_ = 0;       // the longest line in columns, tabs expanded
};

}  // namespace tessaro
