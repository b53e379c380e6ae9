// A label for text in a large font that changes often, as the big display does with every frame.
// The raster engine keeps no glyph images for fonts of 64 pixels and more: a QLabel in such a
// font renders every glyph from its outline (hinting included) at every repaint. This label
// draws each character from an image made once per character, font, colour and pixel ratio,
// so a new reading costs a few image copies. It stays a QLabel: text(), setText(), alignment,
// font and palette behave as QLabel's; only plain text on one line takes the cached way (any
// other text is drawn by QLabel itself).
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QLabel>

namespace tessaro {

class GlyphCacheLabel : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    struct Glyph {
        QImage image;    // the character's ink, in the label's text colour, with a margin
        QPointF offset;  // where the image's top left lies from the pen position on the baseline
        qreal advance = 0;
    };
    const Glyph& GlyphOf(QChar c, qreal ratio);
    bool Cacheable(const QString& text) const;

    QHash<QChar, Glyph> glyphs_;
    // What the cached images were made for: the device pixel ratio and the text colour.
    qreal glyphRatio_ = 0;
    QColor glyphColour_;
};

}  // namespace tessaro
