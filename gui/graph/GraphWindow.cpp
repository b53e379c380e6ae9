#include "gui/graph/GraphWindow.h"

#include <QAction>
#include <QChart>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageWriter>
#include <QLineSeries>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "gui/graph/GraphView.h"
#include "gui/graph/TraceItem.h"
#include "plot/Decimate.h"
#include "reader/NumFormat.h"

namespace tessaro {

namespace {

constexpr int kMinRefreshMs = 100;  // at most 10 redraws a second
// New readings are drawn five times a second at most (the line moves on in steps of a fifth
// of a second), and a second late at the most.
constexpr int kMinReadingGapMs = 200;
constexpr int kMaxReadingGapMs = 1000;
constexpr double kMinTimeWidth = 1e-3;  // the narrowest time span a zoom reaches, seconds
constexpr double kMarkSpacing = 3;      // samples are marked when this many pixels apart or more
constexpr double kZoomPerStep = 0.8;    // one wheel notch

// The statistics with the display's four significant digits: rounded to them, then written
// as the display writes a number ("2.121", ".0001235", "1.235E+4").
QString Number(double v) {
    if (std::isfinite(v) && v != 0) {
        const double scale = std::pow(10.0, 3 - std::floor(std::log10(std::fabs(v))));
        if (std::isfinite(scale) && std::isfinite(v * scale))
            v = std::round(v * scale) / scale;
    }
    return QString::fromStdString(NumFormat::FormatSignificant(v, 4));
}

}  // namespace

// One line of text whose size does not depend on it: a new text with every redraw only repaints
// the line, where a QLabel would have the window laid out again.
class StatsLine : public QWidget {
  public:
    explicit StatsLine(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Its own background: a new text repaints the line, not the status bar and window.
        setAutoFillBackground(true);
    }
    void SetText(const QString& text) {
        if (text == text_)
            return;
        text_ = text;
        setAccessibleName(text);
        update();
    }
    const QString& Text() const { return text_; }
    QSize sizeHint() const override { return QSize(0, fontMetrics().height() + 4); }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text_, Qt::ElideRight, width()));
    }

  private:
    QString text_;
};

GraphWindow::GraphWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("GraphWindow");
    setWindowTitle("Graph");

    chart_ = new QChart();
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->legend()->hide();
    chart_->setMargins(QMargins(6, 6, 12, 6));
    // A plain rectangle in one colour: the theme's rounded one is filled as a path, with
    // threads, wherever a strip of the chart is drawn again.
    chart_->setBackgroundRoundness(0);
    chart_->setBackgroundBrush(Qt::white);

    series_ = new QLineSeries();
    chart_->addSeries(series_);

    axisT_ = new QValueAxis();
    axisT_->setTickType(QValueAxis::TicksDynamic);
    axisY_ = new QValueAxis();
    axisY_->setTickType(QValueAxis::TicksDynamic);
    chart_->addAxis(axisT_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    series_->attachAxis(axisT_);
    series_->attachAxis(axisY_);

    // The series only binds the axes; the readings are drawn by the trace above it.
    trace_ = new TraceItem(chart_);
    trace_->setZValue(10);  // above the grid and the (empty) series
    trace_->SetColour(series_->color());

    view_ = new GraphView(chart_);
    view_->setObjectName("graphView");
    view_->setRenderHint(QPainter::Antialiasing, true);
    view_->wheeled = [this](QPointF at, double steps, Qt::KeyboardModifiers m) {
        Wheeled(at, steps, m);
    };
    view_->dragged = [this](QPointF by) { Dragged(by); };
    view_->doubleClicked = [this] { ResetView(); };
    view_->painted = [this](qint64 ms) { lastPaintMs_ = ms; };

    BuildMenus();
    BuildControls();
    SetTimeBase(TimeBase::SinceConnect);
    SetUnit(QString());

    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, &GraphWindow::Refresh);
    // The plot area moves when the window is resized or the labels change their width: the
    // trace follows at once; a new width needs a new decimation too.
    connect(chart_, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
        Remap();
        if (static_cast<int>(area.width()) != shownColumns_ && isVisible() &&
            !refreshTimer_.isActive())
            refreshTimer_.start(0);
    });
    sinceRefresh_.start();
    resize(900, 560);
}

GraphWindow::~GraphWindow() = default;

void GraphWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    QAction* save = file->addAction("Save &image…");
    save->setObjectName("mnuSaveImage");
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, &GraphWindow::ChooseImageFile);
    file->addSeparator();
    QAction* close = file->addAction("&Close");
    close->setObjectName("mnuCloseGraph");
    close->setShortcut(QKeySequence::Close);
    connect(close, &QAction::triggered, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu("&View");
    followAction_ = view->addAction("&Follow");
    followAction_->setObjectName("mnuFollow");
    followAction_->setCheckable(true);
    followAction_->setShortcut(QKeySequence(Qt::Key_F));
    connect(followAction_, &QAction::triggered, this, &GraphWindow::SetFollow);
    QAction* reset = view->addAction("&Reset view");
    reset->setObjectName("mnuResetView");
    reset->setShortcut(QKeySequence(Qt::Key_Home));
    connect(reset, &QAction::triggered, this, &GraphWindow::ResetView);
}

void GraphWindow::BuildControls() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(4, 4, 4, 0);
    auto* row = new QHBoxLayout();
    followBox_ = new QCheckBox("Follow the last", central);
    followBox_->setObjectName("chkFollow");
    followSpin_ = new QDoubleSpinBox(central);
    followSpin_->setObjectName("txtFollowSeconds");
    followSpin_->setRange(0.1, 1e7);
    followSpin_->setDecimals(1);
    followSpin_->setSuffix(" s");
    followSpin_->setValue(followSeconds_);
    followSpin_->setKeyboardTracking(false);
    auto* reset = new QPushButton("Reset view", central);
    reset->setObjectName("cmdResetView");
    reset->setAutoDefault(false);
    row->addWidget(followBox_);
    row->addWidget(followSpin_);
    row->addStretch(1);
    row->addWidget(reset);
    column->addLayout(row);
    column->addWidget(view_, 1);
    setCentralWidget(central);

    connect(followBox_, &QCheckBox::toggled, this, &GraphWindow::SetFollow);
    connect(followSpin_, &QDoubleSpinBox::valueChanged, this, &GraphWindow::SetFollowSeconds);
    connect(reset, &QPushButton::clicked, this, &GraphWindow::ResetView);

    statsLine_ = new StatsLine(this);
    statsLine_->setObjectName("lblViewStats");
    statusBar()->addWidget(statsLine_, 1);
    statusBar()->setSizeGripEnabled(true);
}

bool GraphWindow::AddReading(double t, double value) {
    const bool hadPointAtOrBeforeEnd = !store_.empty() && store_.back().t <= shownTime_.hi;
    if (!store_.Append(t, value))
        return false;
    if (AffectsView(t) || hadPointAtOrBeforeEnd)
        ScheduleRefresh(true);
    return true;
}

// Whole and follow views move with every reading; a view the user placed changes only when the
// reading falls inside it (or the line to it starts inside, see AddReading).
bool GraphWindow::AffectsView(double t) const {
    if (timeView_ != TimeView::Manual)
        return true;
    return t >= manualTime_.lo && t <= manualTime_.hi;
}

void GraphWindow::Clear() {
    store_.Clear();
    ScheduleRefresh();
}

void GraphWindow::SetTimeBase(TimeBase base) {
    timeBase_ = base;
    axisT_->setTitleText(base == TimeBase::SinceConnect ? "t/s since CONNECT"
                                                        : "t/s of the series");
    store_.Clear();
    ResetView();
}

void GraphWindow::SetUnit(const QString& unit) {
    unit_ = unit;
    axisY_->setTitleText(unit.isEmpty() ? QString("value") : unit);
    statsLine_->SetText(StatsText());
}

void GraphWindow::SetFollow(bool on) {
    timeView_ = on ? TimeView::Follow : TimeView::Whole;
    resumeFollow_ = on;
    SyncFollowControls();
    ScheduleRefresh();
}

bool GraphWindow::Following() const {
    return timeView_ == TimeView::Follow;
}

void GraphWindow::SetFollowSeconds(double seconds) {
    if (!std::isfinite(seconds))
        return;
    followSeconds_ = std::clamp(seconds, 0.1, 1e7);
    SyncFollowControls();
    if (timeView_ == TimeView::Follow)
        ScheduleRefresh();
}

void GraphWindow::ResetView() {
    timeView_ = resumeFollow_ ? TimeView::Follow : TimeView::Whole;
    autoValue_ = true;
    SyncFollowControls();
    ScheduleRefresh();
}

void GraphWindow::SyncFollowControls() {
    const bool on = timeView_ == TimeView::Follow;
    // Setting the controls from here must not call back into SetFollow.
    const QSignalBlocker b1(followBox_), b2(followSpin_);
    followBox_->setChecked(on);
    followAction_->setChecked(on);
    followSpin_->setValue(followSeconds_);
}

// Follow and whole views move their right edge on in pages of about a twentieth of their width:
// the time axis is laid out again once a page, not with every reading.
plot::Span GraphWindow::WantedTime() const {
    switch (timeView_) {
        case TimeView::Follow:
            return plot::FollowSpan(store_, followSeconds_, plot::NiceStep(followSeconds_, 20));
        case TimeView::Manual:
            return manualTime_;
        case TimeView::Whole:
            break;
    }
    const double width = store_.empty() ? 0 : store_.back().t - store_.front().t;
    return plot::WholeSpan(store_, width > 0 ? plot::NiceStep(width, 20) : 0);
}

void GraphWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    ScheduleRefresh();
}

void GraphWindow::ScheduleRefresh(bool forReading) {
    if (!isVisible())
        return;
    qint64 gap = std::max<qint64>(kMinRefreshMs, 4 * (lastCostMs_ + lastPaintMs_));
    if (forReading) {
        // New readings move the line by less than a pixel column until a column's time has
        // passed (a day in view: 100 s a column): they are drawn once a column, and the view
        // stays as live as its scale can show.
        const double msPerColumn =
            shownColumns_ > 0 ? shownTime_.width() / shownColumns_ * 1000 : 0;
        gap = std::max(gap, static_cast<qint64>(std::clamp<double>(msPerColumn, kMinReadingGapMs,
                                                                   kMaxReadingGapMs)));
    }
    const int wait = static_cast<int>(std::max<qint64>(0, gap - sinceRefresh_.elapsed()));
    // A redraw already due sooner stands; a user's action does not wait for a reading's.
    if (refreshTimer_.isActive() && refreshTimer_.remainingTime() <= wait)
        return;
    refreshTimer_.start(wait);
}

void GraphWindow::RefreshNow() {
    refreshTimer_.stop();
    Refresh();
}

void GraphWindow::Refresh() {
    QElapsedTimer clock;
    clock.start();

    const plot::Span time = WantedTime();
    shownStats_ = plot::Stats(store_, time.lo, time.hi);
    plot::Span value = manualValue_;
    if (autoValue_) {
        const int ticks = std::max(2, static_cast<int>(chart_->plotArea().height() / 40));
        value = shownStats_.count > 0
                    ? plot::Rescaled(shownValue_, shownStats_.min, shownStats_.max, ticks)
                : store_.empty() ? plot::Autoscaled(NAN, NAN)
                                 : shownValue_;  // nothing in view: keep the value axis
    }
    shownTime_ = time;
    shownValue_ = value;
    SetAxis(axisT_, time, chart_->plotArea().width(), 90);
    SetAxis(axisY_, value, chart_->plotArea().height(), 40);
    // The labels may have changed their width: the plot area for them, now.
    if (QGraphicsLayout* layout = chart_->layout())
        layout->activate();

    const QRectF area = chart_->plotArea();
    const int columns = std::max(1, static_cast<int>(area.width()));
    const std::vector<plot::Point>& line = decimator_.Update(store_, time.lo, time.hi, columns);
    decimated_.clear();
    // The readings just outside the view, so that the line runs on to the edges.
    const plot::IndexRange inView = store_.Between(time.lo, time.hi);
    if (inView.begin > 0)
        decimated_.push_back(store_[inView.begin - 1]);
    decimated_.insert(decimated_.end(), line.begin(), line.end());
    if (inView.end < store_.size())
        decimated_.push_back(store_[inView.end]);
    // Marks only where they stand apart; where samples are denser than that, the line alone
    // shows their shape.
    marks_ = static_cast<double>(inView.size()) * kMarkSpacing <= area.width();
    shownColumns_ = columns;
    Remap();

    ++refreshes_;
    statsLine_->SetText(StatsText());
    lastCostMs_ = clock.elapsed();
    sinceRefresh_.restart();
}

// The points of the last refresh, in pixels of the current plot area.
void GraphWindow::Remap() {
    const QRectF area = chart_->plotArea();
    const double sx = area.width() / shownTime_.width(), sy = area.height() / shownValue_.width();
    QPolygonF pixels;
    pixels.reserve(static_cast<qsizetype>(decimated_.size()));
    for (const plot::Point& p : decimated_) {
        pixels.append(QPointF(area.left() + (p.t - shownTime_.lo) * sx,
                              area.bottom() - (p.y - shownValue_.lo) * sy));
    }
    trace_->SetArea(area);
    trace_->SetPoints(std::move(pixels), marks_);
}

QPointF GraphWindow::ValueAt(QPointF viewPosition) const {
    const QRectF area = chart_->plotArea();
    const QPointF at = chart_->mapFromScene(view_->mapToScene(viewPosition.toPoint()));
    return QPointF(shownTime_.lo + (at.x() - area.left()) / area.width() * shownTime_.width(),
                   shownValue_.lo + (area.bottom() - at.y()) / area.height() * shownValue_.width());
}

// Each change of an axis lays its labels out again, the costliest part of a redraw: only what
// changed is set.
void GraphWindow::SetAxis(QValueAxis* axis, plot::Span span, double pixels, double pixelsPerTick) {
    const double step =
        plot::NiceStep(span.width(), std::max(2, static_cast<int>(pixels / pixelsPerTick)));
    const QString format = QString("%.%1f").arg(plot::LabelDecimals(step));
    if (axis->labelFormat() != format)
        axis->setLabelFormat(format);
    if (axis->tickInterval() != step)
        axis->setTickInterval(step);
    // Any tick is as good an anchor as another: 0 is one, and stays one.
    if (axis->tickAnchor() != 0)
        axis->setTickAnchor(0);
    if (axis->min() != span.lo || axis->max() != span.hi)
        axis->setRange(span.lo, span.hi);
}

QString GraphWindow::StatsText() const {
    if (shownStats_.count == 0)
        return "In view: no readings";
    const QString symbol = unit_.section(" (", 0, 0).trimmed();
    const QString u = symbol.isEmpty() ? QString() : " " + symbol;
    return QString("In view: %1 readings    min %2%5    max %3%5    mean %4%5")
        .arg(shownStats_.count)
        .arg(Number(shownStats_.min), Number(shownStats_.max), Number(shownStats_.mean), u);
}

void GraphWindow::TakeManualTime() {
    if (timeView_ == TimeView::Manual)
        return;
    resumeFollow_ = timeView_ == TimeView::Follow;
    manualTime_ = shownTime_;
    timeView_ = TimeView::Manual;
    SyncFollowControls();
}

void GraphWindow::Wheeled(QPointF at, double steps, Qt::KeyboardModifiers modifiers) {
    const double factor = std::pow(kZoomPerStep, steps);
    const QPointF value = ValueAt(at);
    if (modifiers & Qt::ControlModifier) {
        const double center = std::abs(shownValue_.lo + shownValue_.hi) / 2;
        manualValue_ =
            plot::Zoomed(shownValue_, value.y(), factor, std::max(center * 1e-9, 1e-300));
        autoValue_ = false;
    } else if (timeView_ == TimeView::Follow) {
        SetFollowSeconds(followSeconds_ * factor);
    } else {
        TakeManualTime();
        manualTime_ = plot::Zoomed(manualTime_, value.x(), factor, kMinTimeWidth);
    }
    ScheduleRefresh();
}

void GraphWindow::Dragged(QPointF by) {
    const QRectF area = chart_->plotArea();
    if (area.width() <= 0 || area.height() <= 0)
        return;
    TakeManualTime();
    manualTime_ = plot::Shifted(manualTime_, -by.x() * manualTime_.width() / area.width());
    if (!autoValue_)
        manualValue_ = plot::Shifted(manualValue_, by.y() * manualValue_.width() / area.height());
    ScheduleRefresh();
}

bool GraphWindow::SaveImage(const QString& path, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != "png" && suffix != "svg")
        return fail(QString("%1: the name must end in .png or .svg").arg(path));
    RefreshNow();

    const QSize size = view_->viewport()->size();
    const QRectF source = view_->mapToScene(view_->viewport()->rect()).boundingRect();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QString("%1: %2").arg(path, file.errorString()));
    if (suffix == "svg") {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(windowTitle());
        svg.setDescription(StatsText());
        QPainter painter(&svg);
        painter.setRenderHint(QPainter::Antialiasing);
        view_->scene()->render(&painter, QRectF(QPointF(0, 0), size), source);
        painter.end();
    } else {
        const qreal ratio = view_->devicePixelRatioF();
        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        view_->scene()->render(&painter, QRectF(QPointF(0, 0), size), source);
        painter.end();
        QImageWriter writer(&file, "png");
        if (!writer.write(image))
            return fail(QString("%1: %2").arg(path, writer.errorString()));
    }
    if (!file.commit())
        return fail(QString("%1: %2").arg(path, file.errorString()));
    return true;
}

// The dialog and a failure's message are not modal loops of their own: the reading loop that
// feeds this window goes on while they are open.
void GraphWindow::ChooseImageFile() {
    auto* dialog = new QFileDialog(this, "Save image",
                                   lastImageDir_.isEmpty() ? QDir::homePath() : lastImageDir_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters({"PNG image (*.png)", "SVG image (*.svg)"});
    dialog->setDefaultSuffix("png");
    dialog->selectFile("graph.png");
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& filter) {
        dialog->setDefaultSuffix(filter.contains("*.svg") ? "svg" : "png");
    });
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        lastImageDir_ = QFileInfo(path).absolutePath();
        QString error;
        if (!SaveImage(path, &error)) {
            auto* box =
                new QMessageBox(QMessageBox::Warning, "Save image",
                                "The image was not saved.\n" + error, QMessageBox::Ok, this);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        }
    });
    dialog->open();
}

}  // namespace tessaro
