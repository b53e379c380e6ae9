#include "gui/LiveViews.h"

#include <QAction>

#include "form/TessaroForm.h"
#include "gui/ByteMonitorBox.h"
#include "gui/MainWindow.h"
#include "gui/graph/GraphWindow.h"
#include "reader/protocols/Reading.h"

namespace tessaro {

namespace {

using protocols::Unit;

const char* SpokenName(Unit unit) {
    switch (unit) {
        case Unit::Volt:
            return "volt";
        case Unit::Ampere:
            return "ampere";
        case Unit::Ohm:
            return "ohm";
        case Unit::Farad:
            return "farad";
        case Unit::Hertz:
            return "hertz";
        case Unit::Celsius:
            return "degree Celsius";
        case Unit::Fahrenheit:
            return "degree Fahrenheit";
        case Unit::DecibelMilliwatt:
            return "decibel-milliwatt";
        case Unit::Percent:  // "%" says it all
        case Unit::Hfe:
        case Unit::None:
            break;
    }
    return nullptr;
}

}  // namespace

QString LiveViews::AxisUnit(protocols::Unit unit) {
    if (unit == Unit::None)
        return {};
    const std::string_view symbol = protocols::UnitSymbol(unit);
    QString title = QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size()));
    if (const char* name = SpokenName(unit))
        title += QString(" (%1)").arg(name);
    return title;
}

LiveViews::LiveViews(frmTessaro& window, TessaroForm& form, ByteMonitorBox& byteMonitor)
    : window_(window),
      byteMonitor_(byteMonitor),
      graph_(new GraphWindow(&window)),
      status_(*window.statusBar(), form.reader) {
    form.liveObserver = this;
    QObject::connect(window.mnuGraph, &QAction::triggered, graph_, [this] { ShowGraph(); });
    // The device of the port CONNECT would open, as the choice changes (the settings restore it).
    for (QRadioButton* option : window.optComport) {
        QObject::connect(option, &QRadioButton::toggled, option, [this](bool on) {
            if (on)
                status_.ShowDevice(window_.optComport[0]->isChecked() ? "COM1" : "COM2");
        });
    }
    status_.ShowDevice(window.optComport[0]->isChecked() ? "COM1" : "COM2");
}

void LiveViews::ShowGraph() {
    graph_->show();
    graph_->raise();
    graph_->activateWindow();
}

void LiveViews::OnConnect(const std::string& port, bool opened) {
    status_.ShowDevice(port, opened);
    status_.ShowCounts();
    sinceConnect_.start();
    // A CONNECT pressed during a series (a second loop inside it) leaves the series' graph.
    if (inSeries_)
        return;
    seriesShown_ = false;
    graph_->SetTimeBase(GraphWindow::TimeBase::SinceConnect);
}

void LiveViews::OnLivePass(const LivePass& pass) {
    // A new display is drawn by the next pump; the byte box, when due, in the same repaint.
    if (pass.display != display_) {
        display_ = pass.display;
        byteMonitor_.ShowIfDue();
    }
    status_.ShowCountsIfDue();
    if (inSeries_)
        return;
    if (seriesShown_) {
        seriesShown_ = false;
        graph_->SetTimeBase(GraphWindow::TimeBase::SinceConnect);
    }
    // Neither an overload nor a correction beyond the range of a number has a value to plot.
    if (!pass.HasValue() || !pass.overload.empty() || !sinceConnect_.isValid())
        return;
    Plot(static_cast<double>(sinceConnect_.nsecsElapsed()) / 1e9, pass);
}

void LiveViews::OnSeriesStart() {
    inSeries_ = true;
    seriesShown_ = false;
    graph_->SetTimeBase(GraphWindow::TimeBase::Series);
}

void LiveViews::OnSample(const LoggedSample& sample) {
    status_.ShowCountsIfDue();
    if (!inSeries_ || !sample.pass.HasValue() || sample.overload)
        return;
    Plot(sample.t, sample.pass);
}

void LiveViews::OnSeriesEnd() {
    inSeries_ = false;
    seriesShown_ = true;
    status_.ShowCounts();
}

void LiveViews::Plot(double t, const LivePass& pass) {
    if (pass.unit != plotted_) {
        plotted_ = pass.unit;
        graph_->SetUnit(AxisUnit(pass.unit));
    }
    graph_->AddReading(t, pass.value);
}

}  // namespace tessaro
