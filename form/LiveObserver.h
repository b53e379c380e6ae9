// What one pass of the live loop (TessaroForm::MultimeterDisplay) produced, handed to whoever
// watches the loop; and, for a series, every sample the data logger logs. The window's graph
// and status bar follow the loop through it; tessaro-cli read prints its line from it, so the
// console and the window show the same text for the same frame.
#pragma once

#include <cmath>
#include <string>

#include "reader/FrameReader.h"
#include "reader/protocols/Reading.h"

namespace tessaro {

// One pass's value, worked out once from the pass's decode (TessaroForm::PassOf): what the
// display, the label, the logger, the journal, the graph, the status bar and the console show.
struct LivePass {
    FrameOutcome outcome = FrameOutcome::NoFrame;
    std::string reading;    // the reading text as decoded: empty when no frame came
    double raw = 0;         // its number (LeadingNumber): 0 without a frame or for an overload
    std::string corrected;  // after Cook: the NumberText of the corrected value
    // The corrected value as its text states it (15 significant digits): the number that the
    // display, the data logger's statistics and the graph take, the same that is logged. Not
    // finite where the correction gives no number (" Inf", "-Inf", " NaN").
    double value = 0;
    std::string display;  // the text DisplayValue sets on lblValue
    // The word the display shows for an overload ("OL"; another meter's own word, such as
    // "UL"), empty when the display shows a value or no frame came. The reading then corrects
    // and displays as 0: it is no value.
    std::string overload;
    protocols::Unit unit = protocols::Unit::None;  // the base unit the display lights
    // The unit and AC/DC annunciators of the reading's frame ("V DC", as tessaro-cli names
    // them); meaningless without a reading.
    std::string units;
    std::string label;       // the label under the display (lblUnit); "" without a frame
    protocols::Frame frame;  // the meter's frame the reading came from; empty without one

    bool HasReading() const { return outcome == FrameOutcome::Frame; }
    // A reading whose corrected value is a finite number (a coefficient beyond the single
    // range corrects every reading to an infinity: no value).
    bool HasValue() const { return HasReading() && std::isfinite(value); }
};

// One sample of a series, as the data logger logged it.
struct LoggedSample {
    int i;                     // its index, 1 for the first
    float t;                   // the series' time stamp, seconds
    const std::string& value;  // the value text as logged (corrected)
    const std::string& raw;    // the reading as decoded; empty without a frame
    bool overload;             // the frame's display showed OL: the value is no reading
    const LivePass& pass;      // the pass whose reading was logged: its value, unit and frame
};

class LiveObserver {
  public:
    virtual ~LiveObserver() = default;
    // Called once per pass, right after DisplayValue and before a logging run; the pass's
    // texts live for the call. A DISCONNECT made here (cmdDisconnect_Click) ends the loop with
    // this pass.
    virtual void OnLivePass(const LivePass& pass) = 0;
    // CONNECT opened the port (or failed to: `opened` false) on `port` ("COM1"); its live loop
    // starts next.
    virtual void OnConnect(const std::string& port, bool opened) {
        (void)port;
        (void)opened;
    }
    // A series starts: its first sample follows. Called once the series is sure to run.
    virtual void OnSeriesStart() {}
    // A sample was logged (after its line was added to LoggedData and the journal).
    virtual void OnSample(const LoggedSample& sample) { (void)sample; }
    // The series ended (its count, STOP, DISCONNECT), before its closing question.
    virtual void OnSeriesEnd() {}
};

}  // namespace tessaro
