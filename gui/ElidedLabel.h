// A label for a status message that fits whatever room its bar gives it, anew at every resize:
// the whole text while it fits (a wide window cuts nothing); otherwise a message that names a
// file keeps its words and shortens the path from the left, so the file's name stays whole
// ("Series journal: …/series/2026-12-26_14-03-12.csv"), and any other message is cut at its
// end. The whole text is the tool tip and the accessible name.
#pragma once

#include <QLabel>
#include <QString>

namespace tessaro {

class ElidedLabel : public QLabel {
  public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // `words` stay whole as far as the room allows; `path`, after them, is shortened from the
    // left. Either may be empty.
    void SetMessage(const QString& words, const QString& path = {});
    QString FullText() const { return words_ + path_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Fit();

    QString words_;
    QString path_;
};

}  // namespace tessaro
