#include "reader/FrameReader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ostream>

#include "reader/NumberText.h"
#include "reader/protocols/Lcd14.h"
#include "reader/protocols/Registry.h"

namespace tessaro {
namespace {

// A time-out costs the port's read time-out of 100 ms (the program never changes it) plus 1 ms
// of line time, and a read without a frame ends after 11 time-outs' worth of it. A time-out
// that comes back sooner than 1 ms did not wait on the line (the port is closed): the next pump
// then waits for events for a short while instead of going round at once. A READBYTE that
// waited longer than its character or its time-out takes (a fast line whose meter pauses
// between frames for less than a time-out) costs what it waited, so that the limit stays one of
// time; the first byte after a time-out costs its character alone (the gap before it is counted
// by its time-outs), so that one damaged frame of a meter that pauses longer than a time-out
// between frames does not end the read before the next frame.
constexpr int kTimeoutsForNoFrame = 11;
constexpr long long kTimeoutMicros = 101000;
constexpr long long kNoFrameMicros = kTimeoutsForNoFrame * kTimeoutMicros;
constexpr auto kInstantFailure = std::chrono::milliseconds(1);
constexpr int kIdleWaitMs = 10;

// One character on the line.
long long CharacterMicros(const protocols::SerialSettings& s) {
    return std::llround(s.CharacterBits() * 1e6 / s.baud);
}

}  // namespace

char HexDigit(int nibble) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return kDigits[nibble & 0x0F];
}

std::string ByteMonitorText(int value) {
    auto v = static_cast<std::uint16_t>(value);
    std::string text;
    do {
        text.insert(text.begin(), HexDigit(v));
        v = static_cast<std::uint16_t>(v >> 4);
    } while (v != 0);
    return text;
}

std::string FrameRead::Text() const {
    switch (outcome) {
        case FrameOutcome::Frame:
            break;
        case FrameOutcome::Stop:
            return "STOP";
        case FrameOutcome::NoFrame:
        case FrameOutcome::Error:
            return "ERROR";
    }
    std::string collected;
    for (std::uint8_t b : frame)
        if (b >= 0x10)
            collected += HexDigit(b);
    return collected;
}

std::ostream& operator<<(std::ostream& out, const FrameRead& read) {
    return out << '"' << read.Text() << '"';
}

std::string Decoded::Label(LabelScript script) const {
    if (!HasFrame())
        return {};
    if (cells)
        return FrameLabel(cells, script);
    return ReadingLabel(reading, script);
}

std::string Decoded::OverloadWord() const {
    if (!HasFrame() || !overload)
        return {};
    if (reading && reading->state == protocols::ReadingState::Overload)
        return ReadingText(*reading);
    return "OL";  // today's meter: a digit shows the L of OL
}

mTessaro::mTessaro(KordelFunctions& kordel, EventPump& pump, ByteMonitor& monitor)
    : kordel_(kordel), pump_(pump), monitor_(&monitor) {
    Choose(protocols::kDefaultMeter);
}

mTessaro::~mTessaro() = default;

bool mTessaro::Choose(std::string_view name) {
    auto meter = protocols::MakeProtocol(name);
    if (!meter)
        return false;
    meter_ = std::move(meter);
    meter_->SetParityInByte(parityInByte_);
    byteMicros_ = CharacterMicros(meter_->Settings());
    NoValidFrame = false;
    LastReading = {};
    polled_ = false;
    answered_ = false;
    bytesSincePoll_ = false;
    sincePollMicros_ = 0;
    return true;
}

void mTessaro::SetParityInByte(bool on) {
    parityInByte_ = on;
    meter_->SetParityInByte(on);
}

void mTessaro::SendPollIfDue(protocols::Framer& sync) {
    const auto& poll = meter_->Poll();
    if (!poll)
        return;
    // An answer that is over, whether it checked out or not (bytes came, then the line went
    // quiet), lets the next request go out after the interval; silence after a request waits
    // for the answer time.
    const long long due = 1000LL * (answered_ ? poll->intervalMs : poll->answerTimeoutMs);
    if (polled_ && sincePollMicros_ < due)
        return;
    kordel_.SENDSTRING(poll->request);
    // A meter that is polled is quiet until it is asked, and it is asked only once its last
    // answer is over (or overdue): what comes next begins a frame.
    meter_->TimeOut(sync);
    polled_ = true;
    answered_ = false;
    bytesSincePoll_ = false;
    sincePollMicros_ = static_cast<long long>(poll->request.size()) * byteMicros_;
}

// Collects one frame. Re-entrant: the counters of one read are locals, and so is its copy of
// the frame sync, which it keeps for the next read when it returns; a read nested in it (a
// handler that runs in its pump) starts from the sync as the last read left it.
FrameRead mTessaro::ReadFrame() {
    NoValidFrame = false;
    const protocols::Protocol* meter = meter_.get();
    auto sync = meter_->Sync();
    auto end = [&](FrameOutcome outcome) {
        if (meter == meter_.get())
            meter_->KeepSync(std::move(sync));
        return FrameRead{outcome, {}, std::nullopt, false};
    };
    int timeouts = 0;
    long long lineMicros = 0;   // line time spent in this call without a valid frame
    bool afterTimeout = false;  // the last READBYTE of this call timed out
    bool idle = false;
    for (;;) {
        if (StopRequested != 0)
            return end(FrameOutcome::Stop);
        if (idle) {
            pump_.WaitForEvents(kIdleWaitMs);
        } else {
            pump_.DoEvents();
        }
        if (pump_.Ending())
            return end(FrameOutcome::Stop);
        if (meter != meter_.get()) {
            // A handler in the pump chose another meter (a nested CONNECT): read on with it.
            meter = meter_.get();
            sync = meter_->Sync();
        }
        SendPollIfDue(*sync);

        const auto started = std::chrono::steady_clock::now();
        const int v = static_cast<std::int16_t>(kordel_.READBYTE());
        const auto waited = std::chrono::steady_clock::now() - started;
        monitor_->ShowByte(v);

        idle = false;
        const auto badBefore = meter_->Counts().bad;
        std::optional<protocols::TakenFrame> taken;
        long long cost = v < 0 ? kTimeoutMicros : byteMicros_;
        // The first byte after a time-out waited for what is left of a quiet gap between frames,
        // which the time-outs before it already counted: it costs its character only.
        if (!afterTimeout)
            cost = std::max<long long>(
                cost, std::chrono::duration_cast<std::chrono::microseconds>(waited).count());
        afterTimeout = v < 0;
        lineMicros += cost;
        sincePollMicros_ += cost;
        if (v < 0) {
            ++timeouts;
            idle = waited < kInstantFailure;
            meter_->TimeOut(*sync);
            answered_ = answered_ || bytesSincePoll_;
        } else {
            timeouts = 0;
            bytesSincePoll_ = true;
            taken = meter_->Take(*sync, static_cast<std::uint8_t>(v));
        }
        BadFrames += static_cast<long long>(meter_->Counts().bad - badBefore);
        if (taken) {
            ++GoodFrames;
            answered_ = true;
            FrameRead read = end(FrameOutcome::Frame);
            read.frame = std::move(taken->frame);
            read.reading = std::move(taken->reading);
            if (taken->cells) {
                read.displayFrame = true;
                for (int cell = 1; cell <= 14; ++cell)
                    FrameBytes[static_cast<std::size_t>(cell)] =
                        (*taken->cells)[static_cast<std::size_t>(cell)];
            }
            if (read.reading)
                LastReading = *read.reading;
            return read;
        }
        if (timeouts >= kTimeoutsForNoFrame)
            return end(FrameOutcome::NoFrame);
        if (lineMicros >= kNoFrameMicros) {
            NoValidFrame = true;
            return end(FrameOutcome::Error);
        }
    }
}

void mTessaro::StopReading() {
    StopRequested = 1;
}

void mTessaro::ClosePort() {
    kordel_.CLOSECOM();
}

Decoded mTessaro::Decode() {
    StopRequested = 0;
    Decoded d;
    pump_.DoEvents();
    if (pump_.Ending()) {
        d.outcome = FrameOutcome::Stop;
        return d;
    }
    FrameRead read = ReadFrame();
    d.outcome = read.outcome;
    if (read.outcome != FrameOutcome::Frame)
        return d;
    d.frame = std::move(read.frame);
    d.reading = std::move(read.reading);
    if (read.displayFrame) {
        d.cells = FrameBytes;
        d.text = DecodeFrameBytes();
        const auto lit = protocols::Lcd14::LitSymbols(FrameBytes);
        d.overload = lit.overload;
        d.unit = lit.units.empty() ? protocols::Unit::None : lit.units.front();
        d.units = frames::UnitText(FrameBytes);
    } else if (d.reading) {
        d.text = ReadingText(*d.reading);
        d.overload = d.reading->state == protocols::ReadingState::Overload;
        d.unit = d.reading->unit;
        d.units = UnitText(*d.reading);
    }
    d.value = LeadingNumber(d.text);
    return d;
}

std::string mTessaro::DecodeReading() {
    return Decode().text;
}

std::string mTessaro::DecodeFrameBytes() const {
    std::string text;
    if ((FrameBytes[frames::DigitByte(0)] >> frames::kPointBit & 1) != 0)
        text += '-';
    for (int digit = 0; digit < 4; ++digit) {
        int position = frames::DigitByte(digit);
        if (digit > 0 && (FrameBytes[position] >> frames::kPointBit & 1) != 0)
            text += '.';
        text += static_cast<char>('0' + PatternToDigit(SegmentPattern(position)));
    }
    text += ' ';

    for (const auto& prefix : frames::kPrefixes) {
        if (frames::IsLit(FrameBytes, prefix.name))
            text = NumberText(LeadingNumber(text) * protocols::PrefixFactor(prefix.prefix));
    }
    return text;
}

int mTessaro::SegmentPattern(int position) const {
    return frames::SegmentPattern(FrameBytes, position);
}

int mTessaro::PatternToDigit(int pattern) {
    int result = 0;
    for (int i = 0; i < 10; ++i)
        if (frames::kDigitPatterns[i] == pattern)
            result = i;
    return result;
}

std::string ReadingText(const protocols::Reading& reading) {
    switch (reading.state) {
        case protocols::ReadingState::Value:
            return NumberText(reading.value);
        case protocols::ReadingState::Overload:
            return reading.text.empty() ? std::string("OL") : reading.text;
        case protocols::ReadingState::Blank:
            break;
    }
    return "BLANK";
}

std::string UnitText(const protocols::Reading& reading) {
    std::string text(protocols::UnitName(reading.unit));
    for (auto a : {protocols::Annunciator::AC, protocols::Annunciator::DC}) {
        if (!reading.annunciators.Has(a))
            continue;
        if (!text.empty())
            text += ' ';
        text += protocols::AnnunciatorName(a);
    }
    return text;
}

}  // namespace tessaro
