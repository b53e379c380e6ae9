// What one pass of the live loop (TessaroForm::MultimeterDisplay) produced, handed to whoever
// watches the loop; and, for a series, every sample the data logger logs. The window's graph
// and status bar follow the loop through it; tessaro-cli read prints its line from it, so the
// console and the window show the same text for the same frame.
#pragma once

#include <string>

#include "reader/FrameFormat.h"

namespace tessaro {

struct LivePass {
    const std::string& reading;    // as DecodeReading returned it: empty when no frame came
    const std::string& corrected;  // after Cook
    const std::string& display;    // the text DisplayValue set on lblValue
    const frames::Cells& cells;    // today's meter: the frame the reading was decoded from
    // The unit and AC/DC annunciators of the reading's frame ("V DC"; frames::UnitText of the
    // cells for today's meter, UnitText of the reading for another meter); meaningless without
    // a reading.
    const std::string& units;
    // The word the display shows for an overload ("OL"; another meter's own word, such as
    // "UL"), empty when the display shows a value or no frame came. The reading then corrects
    // and displays as 0: it is no value.
    const std::string& overload;
};

// One sample of a series, as the data logger logged it.
struct LoggedSample {
    int i;                       // its index, 1 for the first
    float t;                     // the series' time stamp, seconds
    const std::string& value;    // the value text as logged (corrected)
    const std::string& raw;      // the reading as decoded; empty without a frame
    const frames::Cells& cells;  // the frame it came from (when raw is not empty)
    bool overload;               // the frame's display showed OL: the value is no reading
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
