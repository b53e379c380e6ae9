#include "reader/MeterReader.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "reader/FrameReader.h"
#include "reader/NumberText.h"
#include "reader/protocols/Registry.h"

namespace tessaro {
namespace {

// As ReadFrame's: a time-out costs the port's read time-out of 100 ms plus 1 ms of line time,
// and a read without a frame ends after 11 time-outs' worth of it. A time-out that comes back
// sooner than 1 ms did not wait on the line (the port is closed): the next pump then waits for
// events for a short while instead of going round at once. A READBYTE that waited longer than
// its character or its time-out takes (a fast line whose meter pauses between frames for
// less than a time-out) costs what it waited, so that the limit stays one of time.
constexpr long long kTimeoutMicros = 101000;
constexpr long long kNoFrameMicros = 11 * kTimeoutMicros;
constexpr auto kInstantFailure = std::chrono::milliseconds(1);
constexpr int kIdleWaitMs = 10;

// One character on the line: start bit, data bits, parity bit, stop bits.
long long CharacterMicros(const protocols::SerialSettings& s) {
    const double bits = 1 + s.dataBits + (s.parity == 'N' ? 0 : 1) + s.stopBits;
    return std::llround(bits * 1e6 / s.baud);
}

std::string HexText(const protocols::Frame& frame) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : frame) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

}  // namespace

MeterReader::MeterReader(KordelFunctions& kordel, EventPump& pump, FormView& view)
    : kordel_(kordel), pump_(pump), view_(view) {}

MeterReader::~MeterReader() = default;

bool MeterReader::Choose(std::string_view name) {
    meter_ = protocols::MakeProtocol(name);
    GoodFrames = 0;
    BadFrames = 0;
    NoValidFrame = false;
    LastReading = {};
    polled_ = false;
    answered_ = false;
    bytesSincePoll_ = false;
    sincePollMicros_ = 0;
    if (!meter_)
        return false;
    meter_->SetParityInByte(parityInByte_);
    byteMicros_ = CharacterMicros(meter_->Settings());
    return true;
}

void MeterReader::Clear() {
    meter_.reset();
}

void MeterReader::SetParityInByte(bool on) {
    parityInByte_ = on;
    if (meter_)
        meter_->SetParityInByte(on);
}

void MeterReader::SendPollIfDue() {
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
    meter_->TimeOut();
    polled_ = true;
    answered_ = false;
    bytesSincePoll_ = false;
    sincePollMicros_ = static_cast<long long>(poll->request.size()) * byteMicros_;
}

// Re-entrant as ReadFrame is: the counters of one read are locals; the protocol's frame sync
// belongs to the port, and a nested CONNECT chooses the meter afresh.
std::string MeterReader::ReadFrame() {
    NoValidFrame = false;
    int timeouts = 0;
    long long lineMicros = 0;  // line time spent in this call without a valid frame
    bool idle = false;
    for (;;) {
        if (StopRequested != 0)
            return "STOP";
        if (idle) {
            pump_.WaitForEvents(kIdleWaitMs);
        } else {
            pump_.DoEvents();
        }
        if (pump_.Ending())
            return "STOP";
        if (!meter_) {
            // Nothing to read with; the form chooses a meter before every open.
            return "ERROR";
        }
        SendPollIfDue();

        const auto started = std::chrono::steady_clock::now();
        const int v = static_cast<std::int16_t>(kordel_.READBYTE());
        const auto waited = std::chrono::steady_clock::now() - started;
        view_.SetText("txtLink", ByteMonitorText(v));

        idle = false;
        std::optional<protocols::Frame> frame;
        long long cost = v < 0 ? kTimeoutMicros : byteMicros_;
        cost = std::max<long long>(
            cost, std::chrono::duration_cast<std::chrono::microseconds>(waited).count());
        lineMicros += cost;
        sincePollMicros_ += cost;
        if (v < 0) {
            ++timeouts;
            idle = waited < kInstantFailure;
            meter_->TimeOut();
            answered_ = answered_ || bytesSincePoll_;
        } else {
            timeouts = 0;
            bytesSincePoll_ = true;
            frame = meter_->Feed(static_cast<std::uint8_t>(v));
        }
        GoodFrames = static_cast<long long>(meter_->Counts().good);
        BadFrames = static_cast<long long>(meter_->Counts().bad);
        if (frame) {
            if (auto reading = meter_->Decode(*frame)) {
                LastReading = std::move(*reading);
                answered_ = true;
                return HexText(*frame);
            }
        }
        if (timeouts > 10)
            return "ERROR";
        if (lineMicros >= kNoFrameMicros) {
            NoValidFrame = true;
            return "ERROR";
        }
    }
}

void MeterReader::StopReading() {
    StopRequested = 1;
}

std::string MeterReader::DecodeReading() {
    StopRequested = 0;
    pump_.DoEvents();
    if (pump_.Ending())
        return {};
    const std::string frame = ReadFrame();
    if (frame == "ERROR" || frame == "STOP")
        return {};
    return ReadingText(LastReading);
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
