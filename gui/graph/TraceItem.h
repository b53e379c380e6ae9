// The line of readings in the chart's plot area, with a mark at each sample where the samples
// stand apart. Qt Charts' own line series works out an outline of its whole line (for hit tests)
// each time its points change, which costs milliseconds for a few thousand points; this item
// only draws the polyline it is given, already in pixels.
#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QPolygonF>
#include <QRectF>
#include <utility>

namespace tessaro {

class TraceItem : public QGraphicsItem {
  public:
    explicit TraceItem(QGraphicsItem* parent = nullptr);

    // The plot area in the parent's coordinates: the line is clipped to it.
    void SetArea(const QRectF& area);
    // The points in the parent's coordinates, in time order (x never decreases); marks: a dot at
    // each. Only the part right of where the points first differ from the last ones is drawn
    // again: after a new reading, a narrow strip at the right.
    void SetPoints(QPolygonF points, bool marks);
    void SetColour(QColor colour);

    const QPolygonF& Points() const { return points_; }
    bool Marks() const { return marks_; }
    QColor Colour() const { return colour_; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  private:
    // The index range of the points from the last one left of x0 to the first one right of x1.
    std::pair<qsizetype, qsizetype> Within(double x0, double x1) const;

    QRectF area_;
    QPolygonF points_;
    bool marks_ = false;
    QColor colour_{32, 159, 223};
};

}  // namespace tessaro
