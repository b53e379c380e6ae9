// What the window shows of the live loop beyond its designed controls: the live graph (View >
// Graph, Ctrl+G) and the status bar's fields. It watches the form's loop as its LiveObserver.
//
// The graph plots the corrected readings against the seconds since CONNECT; while a series
// runs, against the series' own time, with its logged samples alone (the readings between
// them are not samples). It goes back to the time since CONNECT with the first live pass after
// the series, so the series stays in view while its closing question is open. Passes without
// a reading and overload displays (whose reading is 0 but no value) are not plotted. The value
// axis is titled by the base unit the meter's display lights ("V (volt)"), for every meter.
//
// Feeding the graph only stores the reading (GraphWindow::AddReading): the loop never waits for
// painting, which the graph does from its own timer, dropping redraws when they are slow.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <string>

#include "form/LiveObserver.h"
#include "gui/StatusFields.h"

namespace tessaro {

class ByteMonitorBox;
class frmTessaro;
class GraphWindow;
class TessaroForm;

class LiveViews : public LiveObserver {
  public:
    // Becomes form's observer; the graph window is made here (hidden), owned by `window`. The
    // byte monitor is drawn along with a new display (ByteMonitorBox::ShowIfDue).
    LiveViews(frmTessaro& window, TessaroForm& form, ByteMonitorBox& byteMonitor);

    GraphWindow& Graph() const { return *graph_; }
    StatusFields& Status() { return status_; }
    // View > Graph: shows the graph window and brings it to the front.
    void ShowGraph();

    void OnLivePass(const LivePass& pass) override;
    void OnConnect(const std::string& port, bool opened) override;
    void OnSeriesStart() override;
    void OnSample(const LoggedSample& sample) override;
    void OnSeriesEnd() override;

    // The value axis title for the base unit the display lights: "V (volt)", "Ω (ohm)",
    // "A (ampere)", "F (farad)", "Hz (hertz)", "%", "°C (degree Celsius)", ...; empty for
    // none.
    static QString AxisUnit(protocols::Unit unit);

  private:
    void Plot(double t, const LivePass& pass);

    frmTessaro& window_;
    ByteMonitorBox& byteMonitor_;
    std::string display_;  // the display of the last pass
    GraphWindow* graph_;
    StatusFields status_;
    QElapsedTimer sinceConnect_;
    // The unit the value axis was last titled for; none at first, as the axis is untitled.
    protocols::Unit plotted_ = protocols::Unit::None;
    bool inSeries_ = false;
    bool seriesShown_ = false;  // the graph holds a series that ended; live passes replace it
};

}  // namespace tessaro
