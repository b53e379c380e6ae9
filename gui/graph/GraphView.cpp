#include "gui/graph/GraphView.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWheelEvent>

namespace tessaro {

GraphView::GraphView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
    setRubberBand(QChartView::NoRubberBand);
    setDragMode(QGraphicsView::NoDrag);
    setFocusPolicy(Qt::StrongFocus);
}

void GraphView::wheelEvent(QWheelEvent* event) {
    // One notch of a mouse wheel is 120; touch pads send smaller steps.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0 && wheeled)
        wheeled(event->position(), steps, event->modifiers());
    event->accept();
}

void GraphView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QChartView::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    last_ = event->position();
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void GraphView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        QChartView::mouseMoveEvent(event);
        return;
    }
    const QPointF by = event->position() - last_;
    last_ = event->position();
    if (!by.isNull() && dragged)
        dragged(by);
    event->accept();
}

void GraphView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) {
        QChartView::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    unsetCursor();
    event->accept();
}

void GraphView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && doubleClicked)
        doubleClicked();
    event->accept();
}

void GraphView::paintEvent(QPaintEvent* event) {
    QElapsedTimer clock;
    clock.start();
    QChartView::paintEvent(event);
    if (painted)
        painted(clock.elapsed());
}

}  // namespace tessaro
