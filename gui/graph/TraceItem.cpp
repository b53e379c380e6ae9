#include "gui/graph/TraceItem.h"

#include <QPainter>
#include <QPen>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <utility>

namespace tessaro {

namespace {
constexpr double kMarkRadius = 2.5;
}  // namespace

TraceItem::TraceItem(QGraphicsItem* parent) : QGraphicsItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);  // paint learns the exposed rectangle
}

void TraceItem::SetArea(const QRectF& area) {
    if (area == area_)
        return;
    prepareGeometryChange();
    area_ = area;
    update();
}

void TraceItem::SetPoints(QPolygonF points, bool marks) {
    qsizetype same = 0;
    if (marks == marks_) {
        const qsizetype n = std::min(points.size(), points_.size());
        while (same < n && points[same] == points_[same])
            ++same;
    }
    const bool unchanged = same == points.size() && same == points_.size();
    // From the last point that stayed: the segment from it onwards changes.
    const double x0 = same == 0 ? area_.left() : points[same - 1].x();
    points_ = std::move(points);
    marks_ = marks;
    if (unchanged)
        return;
    const double pad = kMarkRadius + 2;
    update(QRectF(QPointF(std::max(area_.left(), x0 - pad), area_.top() - pad),
                  QPointF(area_.right() + pad, area_.bottom() + pad)));
}

void TraceItem::SetColour(QColor colour) {
    colour_ = colour;
    update();
}

QRectF TraceItem::boundingRect() const {
    return area_;
}

std::pair<qsizetype, qsizetype> TraceItem::Within(double x0, double x1) const {
    auto byX = [](const QPointF& p, double x) { return p.x() < x; };
    qsizetype first = std::lower_bound(points_.begin(), points_.end(), x0, byX) - points_.begin();
    qsizetype last = std::lower_bound(points_.begin(), points_.end(), x1, byX) - points_.begin();
    return {std::max<qsizetype>(first - 1, 0), std::min(last + 1, points_.size())};
}

void TraceItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    if (points_.isEmpty())
        return;
    // Only the points that reach into the exposed part, and the segments to their neighbours.
    const QRectF exposed = option->exposedRect.intersected(area_);
    const double pad = kMarkRadius + 1;
    const auto [first, end] = Within(exposed.left() - pad, exposed.right() + pad);
    if (end <= first)
        return;
    painter->save();
    painter->setClipRect(area_);
    // A one-pixel cosmetic pen is drawn segment by segment; a wider pen would outline the whole
    // polyline as one shape, which costs far more for a zigzag of thousands of points.
    QPen pen(colour_, 1);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->drawPolyline(points_.constData() + first, static_cast<int>(end - first));
    if (marks_) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour_);
        for (qsizetype i = first; i < end; ++i)
            painter->drawEllipse(points_[i], kMarkRadius, kMarkRadius);
    }
    painter->restore();
}

}  // namespace tessaro
