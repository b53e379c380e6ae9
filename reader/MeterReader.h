// The reader of a meter that speaks another protocol than today's (reader/protocols/): the live
// loop reads through it when the chosen meter is not the default one, which mTessaro reads.
//
// It keeps ReadFrame's rules: a pump before every READBYTE (a wait for events instead where the
// last read failed at once: the port is closed), the byte monitor txtLink after it, a stop
// request honoured before the next byte, and a read without a frame after 11 consecutive read
// time-outs or after as much line time as 11 time-outs take without a valid frame. The bytes go
// to the chosen Protocol, which finds and checks the frames; where the meter answers only when
// asked, the request goes out (SENDSTRING) before the READBYTE at which it is due.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "reader/Interfaces.h"
#include "reader/protocols/Protocol.h"

namespace tessaro {

class MeterReader {
  public:
    // kordel: READBYTE and SENDSTRING; pump: pumped before every byte and at every decode;
    // view: txtLink after every READBYTE.
    MeterReader(KordelFunctions& kordel, EventPump& pump, FormView& view);
    ~MeterReader();
    MeterReader(const MeterReader&) = delete;
    MeterReader& operator=(const MeterReader&) = delete;

    // Chooses the meter by its name (protocols::Meters(), or an alias the registry accepts)
    // with a fresh protocol: frame sync, counts and polling start afresh, as after the port
    // was opened. False for an unknown name, which leaves no meter chosen.
    bool Choose(std::string_view name);
    // No meter chosen: the live loop reads today's meter through mTessaro.
    void Clear();
    // The chosen meter, nullptr when none is.
    const protocols::Protocol* Meter() const { return meter_.get(); }
    // For a byte source that hands a 7-bit character's parity bit over in bit 7 (a USB HID
    // cable): the protocol checks and removes it. Kept across Choose.
    void SetParityInByte(bool on);

    std::uint8_t StopRequested = 0;
    // Frames that checked out, and frames that did not or broke off, since the meter was chosen.
    long long GoodFrames = 0;
    long long BadFrames = 0;
    // As mTessaro's: true when the last ReadFrame gave "ERROR" although bytes came.
    bool NoValidFrame = false;
    // The reading of the last frame that checked out.
    protocols::Reading LastReading;

    // "ERROR", "STOP", or the bytes of a frame that checked out, two hex digits each.
    std::string ReadFrame();
    void StopReading();
    // The reading text: empty (no frame), or the reading as ReadingText writes it.
    std::string DecodeReading();

  private:
    void SendPollIfDue();

    KordelFunctions& kordel_;
    EventPump& pump_;
    FormView& view_;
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

// The reading text of a reading, as the live loop takes it (Cook, the display, the logger):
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
