// Module mTessaro: the program's one meter reader. It collects the chosen meter's next frame
// from the serial port (ReadFrame) and decodes it (DecodeReading, Decode); the meter's protocol
// (reader/protocols/) finds and checks its frames. Today's meter ("lcd14") is one of them: its
// frames fill FrameBytes, from which the reading text is made as the window's decoder has
// always made it (SegmentPattern, PatternToDigit, the prefix scaling).
//
// One loop for every meter: a pump before every READBYTE (a wait for events instead where the
// last read failed at once: the port is closed), the byte monitor told after it, a stop request
// honoured before the next byte, and a read without a frame after 11 consecutive read time-outs
// or after as much line time as 11 time-outs take without a valid frame. Where the meter
// answers only when asked, the request goes out (SENDSTRING) before the READBYTE at which it is
// due. A reader per meter: it keeps no state outside itself.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "reader/ByteMonitor.h"
#include "reader/DisplayLabel.h"
#include "reader/protocols/FrameFormat.h"
#include "reader/Interfaces.h"
#include "reader/protocols/Protocol.h"

namespace tessaro {

// How a frame read ended.
enum class FrameOutcome {
    Frame,    // a frame that checked out
    Stop,     // a stop request, or the program is ending
    NoFrame,  // 11 read time-outs in a row: the meter is silent, or the port is not open
    Error,    // bytes came, but no valid frame for as long as 11 time-outs take
};

// What ReadFrame returns: its outcome, and the frame with what the protocol made of it.
struct FrameRead {
    FrameOutcome outcome = FrameOutcome::NoFrame;
    protocols::Frame frame;                     // Frame: the bytes of the frame
    std::optional<protocols::Reading> reading;  // Frame: the reading, where the frame shows one
    bool displayFrame = false;  // Frame: today's display frame, whose cells are in FrameBytes

    // The reader's result as its designed text: "ERROR" (no frame), "STOP", or the hex digits
    // collected for the frame (the low nibble of every byte from 10h up).
    std::string Text() const;
    bool operator==(std::string_view text) const { return Text() == text; }
};
std::ostream& operator<<(std::ostream& out, const FrameRead& read);

// One decode, worked out once: the frame, the reading and what every view takes from them.
struct Decoded {
    FrameOutcome outcome = FrameOutcome::NoFrame;
    protocols::Frame frame;  // the meter's frame; empty without one
    // What the display shows, where the frame shows a reading the meter sends.
    std::optional<protocols::Reading> reading;
    // Today's display frame: its cells (FrameBytes as the frame left them).
    std::optional<frames::Cells> cells;
    // The reading text: empty without a frame; today's meter's as its decoder writes it
    // ("-1.234 ", " .001234"), another meter's as ReadingText writes it.
    std::string text;
    double value = 0;       // the number of the text (LeadingNumber): 0 for an overload
    bool overload = false;  // the display shows an overload (OL): the value is no reading
    protocols::Unit unit = protocols::Unit::None;  // the base unit the display lights
    std::string units;  // the unit and AC/DC annunciators, as tessaro-cli names them ("V DC")

    bool HasFrame() const { return outcome == FrameOutcome::Frame; }
    // The word the display shows for an overload ("OL", or the meter's own: "UL", "HI"); ""
    // when it shows none.
    std::string OverloadWord() const;
    // The label under the display (reader/DisplayLabel.h); "" without a frame.
    std::string Label(LabelScript script) const;
};

class mTessaro {
  public:
    // kordel: READBYTE, SENDSTRING and CLOSECOM; pump: pumped before every byte and at every
    // decode; monitor: told the result of every READBYTE. Reads today's meter until Choose.
    mTessaro(KordelFunctions& kordel, EventPump& pump, ByteMonitor& monitor);
    ~mTessaro();
    mTessaro(const mTessaro&) = delete;
    mTessaro& operator=(const mTessaro&) = delete;

    // The byte monitor from now on.
    void SetByteMonitor(ByteMonitor& monitor) { monitor_ = &monitor; }

    // Chooses the meter by its name (protocols::Meters(), or an alias the registry accepts)
    // with a fresh protocol: frame sync and polling start afresh, as after the port was opened.
    // False for an unknown name, which keeps the meter read so far.
    bool Choose(std::string_view name);
    // The meter read; never null.
    const protocols::Protocol* Meter() const { return meter_.get(); }
    // For a byte source that hands a 7-bit character's parity bit over in bit 7 (a USB HID
    // cable): the protocol checks and removes it. Kept across Choose.
    void SetParityInByte(bool on);

    // Cells 1..14 hold the low nibbles of today's frame's bytes 1..14; cells 0 and 15 stay 0.
    frames::Cells FrameBytes{};
    std::uint8_t StopRequested = 0;
    // Frames read whole, and frames that broke off (a byte out of place, a time-out inside, a
    // new start) or did not check out, since the reader was made.
    long long GoodFrames = 0;
    long long BadFrames = 0;
    // Set by every ReadFrame: true when it found no frame although bytes came (no valid frame
    // for as long as 11 time-outs take), false after a frame, a stop or 11 consecutive
    // time-outs (a silent line). The wrong meter's frames, or noise, show up here.
    bool NoValidFrame = false;
    // The reading of the last frame that showed one.
    protocols::Reading LastReading;

    FrameRead ReadFrame();
    void StopReading();
    void ClosePort();
    // The next frame decoded: its outcome, the frame, the reading and the reading text.
    Decoded Decode();
    // The reading text of the next frame: empty (no frame), or the displayed number in the base
    // unit (Decode().text).
    std::string DecodeReading();
    int SegmentPattern(int position) const;
    static int PatternToDigit(int pattern);

  private:
    void SendPollIfDue(protocols::Framer& sync);
    // The reading text of today's frame in FrameBytes: the sign, the four digits with the lit
    // points and a trailing blank, scaled by every lit prefix in the table's order.
    std::string DecodeFrameBytes() const;

    KordelFunctions& kordel_;
    EventPump& pump_;
    ByteMonitor* monitor_;
    std::unique_ptr<protocols::Protocol> meter_;
    bool parityInByte_ = false;
    long long byteMicros_ = 0;  // one character on the line at the meter's settings
    // Polling: whether a request went out since the meter was chosen, whether its answer is
    // over (a frame came, or bytes and then a quiet line), whether any byte came since, and
    // the line time since it went out.
    bool polled_ = false;
    bool answered_ = false;
    bool bytesSincePoll_ = false;
    long long sincePollMicros_ = 0;
};

// The reading text of another meter's reading, as the live loop takes it (Cook, the display,
// the logger):
//   a value: the NumberText of the value in the base unit (-1.234 mV gives "-.001234");
//   an overload: the word the display shows ("OL", or "UL", "LO", "HI" where the meter has
//     them), which has no number in it, so it displays, corrects and logs as 0, as today's
//     meter's L does;
//   a display without a value (a function such as logic levels): "BLANK", read as 0 alike.
// Never empty: the empty text means that no frame came.
std::string ReadingText(const protocols::Reading& reading);

// The unit and the AC/DC annunciators of a reading, as tessaro-cli read names today's meter's
// ("V DC", "Ohm", "V AC DC"): the unit's plain name (V A Ohm F Hz %, and degC degF dBm hFE of
// other meters), then AC, then DC; "" when none is lit.
std::string UnitText(const protocols::Reading& reading);

}  // namespace tessaro
