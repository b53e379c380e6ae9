#include "gui/LiveViews.h"

#include <QAction>

#include "form/TessaroForm.h"
#include "gui/ByteMonitorBox.h"
#include "gui/MainWindow.h"
#include "gui/graph/GraphWindow.h"
#include "reader/NumberText.h"
#include "reader/protocols/Lcd14.h"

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

QString LiveViews::AxisUnit(const frames::Cells& cells) {
    const auto lit = protocols::Lcd14::LitSymbols(cells);
    if (lit.units.empty())
        return {};
    const Unit unit = lit.units.front();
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
    if (pass.reading.empty() || !sinceConnect_.isValid())
        return;
    if (protocols::Lcd14::LitSymbols(pass.cells).overload)
        return;
    if (!TessaroForm::CorrectedHasValue(pass.corrected))
        return;  // a correction beyond the range of a number: no value to plot
    Plot(static_cast<double>(sinceConnect_.nsecsElapsed()) / 1e9, pass.corrected, pass.cells);
}

void LiveViews::OnSeriesStart() {
    inSeries_ = true;
    seriesShown_ = false;
    graph_->SetTimeBase(GraphWindow::TimeBase::Series);
}

void LiveViews::OnSample(const LoggedSample& sample) {
    status_.ShowCountsIfDue();
    if (!inSeries_ || sample.raw.empty() || sample.overload)
        return;
    Plot(sample.t, sample.value, sample.cells);
}

void LiveViews::OnSeriesEnd() {
    inSeries_ = false;
    seriesShown_ = true;
    status_.ShowCounts();
}

void LiveViews::Plot(double t, const std::string& value, const frames::Cells& cells) {
    const QString unit = AxisUnit(cells);
    if (unit != unit_)
        graph_->SetUnit(unit_ = unit);
    graph_->AddReading(t, LeadingNumber(value));
}

}  // namespace tessaro
