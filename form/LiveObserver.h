// What one pass of the live loop (TessaroForm::MultimeterDisplay) produced, handed to whoever
// watches the loop. The window needs none of it (it sees the controls); tessaro-cli read prints
// its line from it, so the console and the window show the same text for the same frame.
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
};

class LiveObserver {
  public:
    virtual ~LiveObserver() = default;
    // Called once per pass, right after DisplayValue and before a logging run; the pass's
    // texts live for the call. A DISCONNECT made here (cmdDisconnect_Click) ends the loop with
    // this pass.
    virtual void OnLivePass(const LivePass& pass) = 0;
};

}  // namespace tessaro
