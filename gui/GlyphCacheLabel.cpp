#include "gui/GlyphCacheLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <cmath>

namespace tessaro {

bool GlyphCacheLabel::Cacheable(const QString& text) const {
    if (textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return false;
    if (wordWrap() || indent() > 0 || !pixmap().isNull())
        return false;
    for (QChar c : text) {
        if (c.isSurrogate() || c.category() == QChar::Other_Control || c == u'&' ||
            (c.isSpace() && c != u' '))
            return false;
    }
    return true;
}

const GlyphCacheLabel::Glyph& GlyphCacheLabel::GlyphOf(QChar c, qreal ratio) {
    const QColor colour = palette().color(foregroundRole());
    if (ratio != glyphRatio_ || colour != glyphColour_) {
        glyphs_.clear();
        glyphRatio_ = ratio;
        glyphColour_ = colour;
    }
    auto it = glyphs_.find(c);
    if (it != glyphs_.end())
        return *it;
    const QFontMetricsF metrics(font());
    Glyph glyph;
    glyph.advance = metrics.horizontalAdvance(c);
    // The ink with a margin of two pixels, for antialiasing and a font's rounding.
    const QRectF ink = metrics.boundingRect(c).adjusted(-2, -2, 2, 2);
    const QRect box = ink.toAlignedRect();
    glyph.offset = box.topLeft();
    if (!box.isEmpty()) {
        glyph.image = QImage(box.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        glyph.image.setDevicePixelRatio(ratio);
        glyph.image.fill(Qt::transparent);
        QPainter painter(&glyph.image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font());
        painter.setPen(colour);
        painter.drawText(QPointF(-box.left(), -box.top()), QString(c));
    }
    return *glyphs_.insert(c, glyph);
}

void GlyphCacheLabel::paintEvent(QPaintEvent* event) {
    const QString shown = text();
    if (!isEnabled() || !Cacheable(shown)) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const qreal ratio = devicePixelRatioF();
    const QRectF area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QFontMetricsF metrics(font());

    qreal width = 0;
    for (QChar c : shown)
        width += GlyphOf(c, ratio).advance;
    // The line's place as QLabel gives it: by the alignment, one line of the font's height.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal x = area.left();
    if (align & Qt::AlignRight)
        x = area.right() + 1 - width;
    else if (align & Qt::AlignHCenter)
        x = area.left() + (area.width() - width) / 2;
    qreal top = area.top();
    if (align & Qt::AlignBottom)
        top = area.bottom() + 1 - metrics.height();
    else if (align & Qt::AlignVCenter)
        top = area.top() + (area.height() - metrics.height()) / 2;
    // Whole pixels, as the text engine places a line.
    const qreal baseline = std::round(top + metrics.ascent());
    x = std::round(x);
    for (QChar c : shown) {
        const Glyph& glyph = GlyphOf(c, ratio);
        if (!glyph.image.isNull())
            painter.drawImage(QPointF(x, baseline) + glyph.offset, glyph.image);
        x += glyph.advance;
    }
}

void GlyphCacheLabel::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
            glyphs_.clear();
            break;
        default:
            break;
    }
    QLabel::changeEvent(event);
}

}  // namespace tessaro
