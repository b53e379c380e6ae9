// The meter seam: one protocol of a hand-held multimeter. It names its serial settings, finds
// and checks frames in the byte stream (one byte at a time, with read time-outs), decodes a
// checked frame into a Reading, encodes a Reading into a frame (for the simulator and round
// trips), and says what to send when the meter must be polled.
//
// The program's one reader (mTessaro, reader/FrameReader.h) drives it like this:
//   auto meter = MakeProtocol("fs9922");          // Registry.h
//   open the port with "COM1:" + meter->Settings().ModeText()
//   per read: auto sync = meter->Sync();          // the read's own copy of the frame sync
//             v = READBYTE();
//             auto taken = (v < 0) ? (meter->TimeOut(*sync), std::nullopt)
//                                  : meter->Take(*sync, v);
//             if (taken) a frame, decoded once;
//             meter->KeepSync(std::move(sync)) when the read returns
//   where Poll() is set: send Poll()->request every Poll()->intervalMs, and count a poll that
//   brings no frame within Poll()->answerTimeoutMs as a silent meter.
// Feed and FeedReading do the same on the protocol's own sync, for frames that check out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "reader/protocols/FrameFormat.h"
#include "reader/protocols/Framing.h"
#include "reader/protocols/Reading.h"
#include "reader/protocols/SerialSettings.h"

namespace tessaro::protocols {

// For meters that answer only when asked.
struct PollRequest {
    std::string request;         // the bytes to send, e.g. "D"
    int intervalMs = 500;        // one request at most this often
    int answerTimeoutMs = 1000;  // a request without a frame within this is unanswered
};

struct FrameCounts {
    std::uint64_t good = 0;     // frames that checked out
    std::uint64_t bad = 0;      // frames that did not check out, broken or cut by a time-out
    std::uint64_t skipped = 0;  // bytes outside any frame (before the first frame boundary)
};

// A frame that checked out, with its reading.
struct CheckedFrame {
    Frame frame;
    Reading reading;
};

// A whole frame as the reader takes it, decoded once: with its reading where it checks out, and
// the display cells where the meter sends today's 14-byte display frame.
struct TakenFrame {
    Frame frame;
    std::optional<Reading> reading;
    std::optional<frames::Cells> cells;
};

class Protocol {
  public:
    virtual ~Protocol() = default;
    Protocol(const Protocol&) = delete;
    Protocol& operator=(const Protocol&) = delete;

    // The registry name ("fs9922") and the one-line description for a listing of meters.
    std::string_view Name() const { return name_; }
    std::string_view Description() const { return description_; }
    const SerialSettings& Settings() const { return settings_; }
    const std::optional<PollRequest>& Poll() const { return poll_; }

    // Frame sync. Returns the frame this byte completed, with its reading, when the frame checks
    // out; a frame that does not is counted as bad and yields nothing.
    std::optional<CheckedFrame> Feed(std::uint8_t byte);
    // A read time-out: a frame in progress is discarded (and counted as bad).
    void TimeOut();
    // Port opened (or reopened): forget any partial frame; the counts stay.
    void Reset();
    // Feed's reading alone.
    std::optional<Reading> FeedReading(std::uint8_t byte);

    // The reader's frame sync: a copy of the protocol's, which a read works on and keeps when it
    // returns, so that a read nested in another (run by a handler in its pump) keeps its own
    // partial frame and neither disturbs the other.
    std::unique_ptr<Framer> Sync() const { return framer_->Clone(); }
    void KeepSync(std::unique_ptr<Framer> sync) { framer_ = std::move(sync); }
    // One byte through `sync`: the frame it completed when the reader takes it, that is when it
    // checks out, or, for today's display frame, whenever its bytes carried their positions (the
    // window reads every such frame, as its decoder always has). A frame not taken counts as bad.
    std::optional<TakenFrame> Take(Framer& sync, std::uint8_t byte);
    void TimeOut(Framer& sync);
    const FrameCounts& Counts() const { return counts_; }
    void ClearCounts() { counts_ = {}; }

    // When the transport hands over the parity bit of a 7-bit character in bit 7 (a port opened
    // with 8 data bits, some USB cables), it is checked and removed. Otherwise a byte with bit 7
    // set breaks a 7-bit protocol's frame.
    void SetParityInByte(bool on) { parityInByte_ = on; }

    // A whole frame as Feed returns it, terminator included; nothing when it does not check
    // out. Pure: no state of the framer is used or changed.
    virtual std::optional<Reading> Decode(std::span<const std::uint8_t> frame) const = 0;
    // The frame a meter sends for this reading (value ignored; text, unit, prefix, annunciators
    // and state are encoded). Throws std::invalid_argument naming what it cannot encode.
    virtual Frame Encode(const Reading& reading) const = 0;
    // The cells of a whole frame (low nibbles of bytes 1..14 in cells 1..14) for a protocol
    // whose frame is today's 14-byte display frame, which the window decodes from its cells
    // (reader/FrameReader.h); none for every other protocol.
    virtual std::optional<frames::Cells> DisplayCells(std::span<const std::uint8_t> frame) const {
        (void)frame;
        return std::nullopt;
    }

  protected:
    Protocol(std::string name, std::string description, SerialSettings settings,
             std::unique_ptr<Framer> framer, std::optional<PollRequest> poll = std::nullopt);

  private:
    bool CheckCharacter(std::uint8_t& byte) const;
    // The framer's step for one byte, its kind counted; the frame when it is whole.
    std::optional<Frame> Push(Framer& sync, std::uint8_t byte);

    std::string name_;
    std::string description_;
    SerialSettings settings_;
    std::unique_ptr<Framer> framer_;
    std::optional<PollRequest> poll_;
    FrameCounts counts_;
    bool parityInByte_ = false;
};

}  // namespace tessaro::protocols
