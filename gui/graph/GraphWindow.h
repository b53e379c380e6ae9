// The live graph: a window that plots the readings against time, its samples marked, with the
// minimum, maximum and mean of what is in view.
//
// The owner creates it once and pushes every reading into it:
//
//     GraphWindow graph;                                       // hidden until shown
//     graph.SetTimeBase(GraphWindow::TimeBase::SinceConnect);  // at CONNECT (clears)
//     graph.SetUnit("V (volt)");              // when the unit is known or changes
//     graph.AddReading(t, value);             // for every reading: seconds, base unit
//     graph.show();                           // View > Graph; closing it only hides it
//
// Threading: every call on the thread that owns the window (the window system's). AddReading
// stores the point (amortised O(1), about 19 bytes a point) and at most arms a timer; it never
// draws. The chart is brought up to date from that timer, handled in the caller's next event
// pump, at most once per 100 ms; for new readings, at most once per 200 ms, or once per pixel
// column's time when a column holds more (a day in view: once a second): a burst of readings
// costs one redraw.
// A redraw decimates the
// visible range to at most four points a pixel column (each column's first, lowest, highest
// and last reading), works out again only the columns that new readings changed, and repaints
// only the strip of the chart that changed; the axes move on in pages of about a twentieth of
// their width, so that they are laid out again rarely. A slow redraw makes the next one come
// later (at least four times its cost later): redraws are dropped, readings never. A hidden
// window stores readings and draws nothing.
//
// The user's side: the wheel zooms the time axis about the pointer (Ctrl+wheel the value axis,
// which then stops autoscaling), dragging pans, a double-click or Reset view returns to the
// automatic view. The value axis autoscales to what is in view. Follow keeps the last N seconds
// in view (the wheel then changes N). File > Save image… writes PNG or SVG.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QTimer>
#include <vector>

#include "plot/Decimate.h"
#include "plot/PointStore.h"
#include "plot/RangeStats.h"
#include "plot/ViewRange.h"

class QAction;
class QChart;
class QCheckBox;
class QDoubleSpinBox;
class QLineSeries;
class QValueAxis;

namespace tessaro {

class GraphView;
class StatsLine;
class TraceItem;

class GraphWindow : public QMainWindow {
  public:
    // What t of AddReading counts from; it names the time axis.
    enum class TimeBase {
        SinceConnect,  // seconds since CONNECT
        Series,        // the running series' own time
    };

    explicit GraphWindow(QWidget* parent = nullptr);
    ~GraphWindow() override;

    // --- Fed by the owner ---

    // One reading: t in seconds of the current time base, value in the base unit. Refused
    // (false, nothing stored or drawn) when t or value is not a finite number or t is earlier
    // than the last reading's t. Cheap: never draws.
    bool AddReading(double t, double value);
    // Forgets every reading.
    void Clear();
    // Starts a new time base: forgets every reading (times of two bases do not mix) and titles
    // the time axis. The view returns to the automatic one.
    void SetTimeBase(TimeBase base);
    TimeBase GetTimeBase() const { return timeBase_; }
    // The value axis title: the base unit's symbol, then its name in parentheses, e.g.
    // "V (volt)". The symbol (the text before " (") follows the numbers of the statistics.
    // Does not clear the readings.
    void SetUnit(const QString& unit);

    // --- The view ---

    // Follow on: the last FollowSeconds() in view. Off: the whole run in view.
    void SetFollow(bool on);
    bool Following() const;
    // N of "the last N seconds" (clamped to 0.1 s .. 10^7 s; default 60).
    void SetFollowSeconds(double seconds);
    double FollowSeconds() const { return followSeconds_; }
    // Back to the automatic view: follow (if it was on before the last zoom or pan) or the whole
    // run, and autoscaled values.
    void ResetView();

    // Writes the chart as shown, at its size on the screen: PNG, or SVG when the name ends in
    // .svg (either case). The file is replaced only once the image is complete. False with the
    // reason in *error (when given) if it cannot be written.
    bool SaveImage(const QString& path, QString* error = nullptr);

    // --- What is shown, for tests and the owner ---

    const plot::PointStore& Points() const { return store_; }
    // Brings the chart up to date now instead of at the next timer event.
    void RefreshNow();
    // The time and value ranges, the statistics and the number of points drawn by the last
    // redraw (the decimated view, and the readings just outside it that the line runs to); how
    // many redraws there have been.
    plot::Span ShownTime() const { return shownTime_; }
    plot::Span ShownValue() const { return shownValue_; }
    const plot::RangeStats& ShownStats() const { return shownStats_; }
    int PlottedPoints() const { return static_cast<int>(decimated_.size()); }
    // The line as drawn: its points in chart coordinates, whether the samples are marked.
    TraceItem* Trace() const { return trace_; }
    long long Refreshes() const { return refreshes_; }
    QString StatsText() const;
    GraphView* ChartView() const { return view_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    enum class TimeView { Whole, Follow, Manual };

    void BuildMenus();
    void BuildControls();
    // forReading: armed by a new reading, which may wait for a pixel column's time.
    void ScheduleRefresh(bool forReading = false);
    void Refresh();
    void Remap();
    QPointF ValueAt(QPointF viewPosition) const;
    bool AffectsView(double t) const;
    plot::Span WantedTime() const;
    void SetAxis(QValueAxis* axis, plot::Span span, double pixels, double pixelsPerTick);
    void TakeManualTime();
    void Wheeled(QPointF at, double steps, Qt::KeyboardModifiers modifiers);
    void Dragged(QPointF by);
    void SyncFollowControls();
    void ChooseImageFile();

    plot::PointStore store_;
    TimeBase timeBase_ = TimeBase::SinceConnect;
    QString unit_;

    TimeView timeView_ = TimeView::Whole;
    bool resumeFollow_ = false;  // what ResetView returns to
    double followSeconds_ = 60;
    plot::Span manualTime_{0, 1};
    bool autoValue_ = true;
    plot::Span manualValue_{-1, 1};

    plot::Span shownTime_{0, 1};
    plot::Span shownValue_{-1, 1};
    plot::RangeStats shownStats_;
    long long refreshes_ = 0;
    int shownColumns_ = 0;
    plot::Decimator decimator_;
    std::vector<plot::Point> decimated_;  // what the trace draws, the neighbours of the view too
    bool marks_ = false;

    // Redraws: at most one per kMinRefreshMs, later when the last one was slow.
    QTimer refreshTimer_;
    QElapsedTimer sinceRefresh_;
    qint64 lastCostMs_ = 0;
    qint64 lastPaintMs_ = 0;

    QChart* chart_;
    QLineSeries* series_;
    QValueAxis* axisT_;
    QValueAxis* axisY_;
    TraceItem* trace_;
    GraphView* view_;
    QCheckBox* followBox_;
    QDoubleSpinBox* followSpin_;
    StatsLine* statsLine_;
    QAction* followAction_;
    QString lastImageDir_;
};

}  // namespace tessaro
