#include "reader/protocols/Protocol.h"

#include <utility>

namespace tessaro::protocols {

Protocol::Protocol(std::string name, std::string description, SerialSettings settings,
                   std::unique_ptr<Framer> framer, std::optional<PollRequest> poll)
    : name_(std::move(name)),
      description_(std::move(description)),
      settings_(settings),
      framer_(std::move(framer)),
      poll_(std::move(poll)) {}

// A 7-bit character has nothing in bit 7, unless that bit is the parity bit handed over with
// it, which must then be right.
bool Protocol::CheckCharacter(std::uint8_t& byte) const {
    if (settings_.dataBits != 7)
        return true;
    if (!parityInByte_)
        return (byte & 0x80) == 0;
    const bool ok = ParityBitRight(byte, settings_.parity);
    byte &= 0x7F;
    return ok;
}

std::optional<Frame> Protocol::Push(Framer& sync, std::uint8_t byte) {
    FramerStep step = CheckCharacter(byte) ? sync.Push(byte) : sync.Break();
    switch (step.kind) {
        case FramerStep::Taken:
            return std::nullopt;
        case FramerStep::Skipped:
            ++counts_.skipped;
            return std::nullopt;
        case FramerStep::Broken:
            ++counts_.bad;
            return std::nullopt;
        case FramerStep::Complete:
            break;
    }
    return std::move(step.frame);
}

std::optional<CheckedFrame> Protocol::Feed(std::uint8_t byte) {
    auto frame = Push(*framer_, byte);
    if (!frame)
        return std::nullopt;
    auto reading = Decode(*frame);
    if (!reading) {
        ++counts_.bad;
        return std::nullopt;
    }
    ++counts_.good;
    return CheckedFrame{std::move(*frame), std::move(*reading)};
}

std::optional<TakenFrame> Protocol::Take(Framer& sync, std::uint8_t byte) {
    auto frame = Push(sync, byte);
    if (!frame)
        return std::nullopt;
    TakenFrame taken{std::move(*frame), std::nullopt, std::nullopt};
    taken.reading = Decode(taken.frame);
    taken.cells = DisplayCells(taken.frame);
    if (!taken.reading && !taken.cells) {
        ++counts_.bad;
        return std::nullopt;
    }
    ++counts_.good;
    return taken;
}

void Protocol::TimeOut() {
    TimeOut(*framer_);
}

void Protocol::TimeOut(Framer& sync) {
    if (sync.TimeOut().kind == FramerStep::Broken)
        ++counts_.bad;
}

void Protocol::Reset() {
    framer_->Reset();
}

std::optional<Reading> Protocol::FeedReading(std::uint8_t byte) {
    auto checked = Feed(byte);
    if (!checked)
        return std::nullopt;
    return std::move(checked->reading);
}

}  // namespace tessaro::protocols
