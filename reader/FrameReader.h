// Module mTessaro: collects one 14-byte display frame from the meter and decodes it into the
// reading text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "reader/FrameFormat.h"
#include "reader/Interfaces.h"

namespace tessaro {

// The byte monitor's text of a READBYTE result: upper-case hex of the 16-bit value, no leading
// zeros (1A, 5, FFFF for a time-out).
std::string ByteMonitorText(int value);

class mTessaro {
  public:
    // kordel: READBYTE and CLOSECOM; pump: pumped before every byte and at every decode;
    // view: the byte monitor txtLink is written through it after every READBYTE.
    mTessaro(KordelFunctions& kordel, EventPump& pump, FormView& view);

    // Cells 1..14 hold the low nibbles of frame bytes 1..14; cells 0 and 15 stay 0.
    frames::Cells FrameBytes{};
    std::uint8_t StopRequested = 0;
    // Frames collected whole, and frames that broke off (a byte out of place, a time-out
    // inside, a new start) since the reader was made.
    long long GoodFrames = 0;
    long long BadFrames = 0;
    // Set by every ReadFrame: true when it gave "ERROR" although bytes came (no valid frame for
    // as long as 11 time-outs take), false after a frame, a stop or 11 consecutive time-outs (a
    // silent line). The wrong meter's frames, or noise, show up here.
    bool NoValidFrame = false;

    // "ERROR", "STOP", or the hex digits collected for a complete frame.
    std::string ReadFrame();
    void StopReading();
    void ClosePort();
    // The reading text: empty (no frame), or the displayed number in the base unit.
    std::string DecodeReading();
    int SegmentPattern(int position) const;
    static int PatternToDigit(int pattern);

  private:
    KordelFunctions& kordel_;
    EventPump& pump_;
    FormView& view_;
};

}  // namespace tessaro
