// The chart area of the graph window: hands wheel turns, drags and double-clicks to its owner
// as pixel positions and steps, and reports how long each paint took.
#pragma once

#include <QChartView>
#include <QPoint>
#include <functional>

namespace tessaro {

class GraphView : public QChartView {
  public:
    explicit GraphView(QChart* chart, QWidget* parent = nullptr);

    // Wheel turned at a position of the chart: steps > 0 away from the user (zoom in).
    std::function<void(QPointF at, double steps, Qt::KeyboardModifiers modifiers)> wheeled;
    // Dragged with the left button by a distance in pixels since the last call.
    std::function<void(QPointF by)> dragged;
    std::function<void()> doubleClicked;
    // Milliseconds the last paint took.
    std::function<void(qint64 ms)> painted;

  protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    bool dragging_ = false;
    QPointF last_;
};

}  // namespace tessaro
