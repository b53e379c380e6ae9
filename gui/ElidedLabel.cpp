#include "gui/ElidedLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace tessaro {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    // The bar's layout gives the label its room; its text does not ask for any.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(1);
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::SetMessage(const QString& words, const QString& path) {
    words_ = words;
    path_ = path;
    setToolTip(FullText());
    setAccessibleName(FullText());
    Fit();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Fit();
}

void ElidedLabel::Fit() {
    const QFontMetrics metrics = fontMetrics();
    const int room = contentsRect().width() - 2 * margin() - indent();
    const QString full = FullText();
    if (metrics.horizontalAdvance(full) <= room) {
        setText(full);
        return;
    }
    if (path_.isEmpty()) {
        setText(metrics.elidedText(words_, Qt::ElideRight, room));
        return;
    }
    // The words whole while the path keeps room for a few characters of its end.
    const int wordsWidth = metrics.horizontalAdvance(words_);
    const int least = metrics.horizontalAdvance(QString::fromUtf8("…") + path_.right(12));
    if (wordsWidth + least <= room) {
        setText(words_ + metrics.elidedText(path_, Qt::ElideLeft, room - wordsWidth));
        return;
    }
    setText(metrics.elidedText(full, Qt::ElideLeft, room));
}

}  // namespace tessaro
