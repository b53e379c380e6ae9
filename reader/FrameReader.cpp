#include "reader/FrameReader.h"

#include <chrono>
#include <cstdint>

#include "reader/FrameFormat.h"
#include "reader/NumberText.h"

namespace tessaro {
namespace {

// A time-out that comes back sooner than this did not wait on the line (the port is closed):
// the next pump then waits for events for a short while instead of going round at once.
constexpr auto kInstantFailure = std::chrono::milliseconds(1);
constexpr int kIdleWaitMs = 10;

// Line time, for "no valid frame for as long as 11 time-outs": a byte takes 10 bits at 2400
// baud, a time-out the port's read time-out of 100 ms (the program never changes it) plus 1 ms.
constexpr long long kByteMicros = 4167;
constexpr long long kTimeoutMicros = 101000;
constexpr long long kNoFrameMicros = 11 * kTimeoutMicros;

}  // namespace

std::string ByteMonitorText(int value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    auto v = static_cast<std::uint16_t>(value);
    std::string text;
    do {
        text.insert(text.begin(), kDigits[v & 0x0F]);
        v = static_cast<std::uint16_t>(v >> 4);
    } while (v != 0);
    return text;
}

mTessaro::mTessaro(KordelFunctions& kordel, EventPump& pump, FormView& view)
    : kordel_(kordel), pump_(pump), view_(view) {}

// Collects one frame. A frame starts with a byte whose high nibble is 1, and counts only when
// each of its 14 bytes carries its position 1..14 in the high nibble and no read time-out fell
// inside it; a frame that breaks off is counted in BadFrames and reading resynchronises on the
// next start byte. The low nibbles go to FrameBytes. Ends on 11 consecutive time-outs, or when
// no valid frame came for as long as 11 time-outs take, bytes arriving or not ("ERROR"), or on
// a stop request ("STOP"). Re-entrant: every counter is a local.
std::string mTessaro::ReadFrame() {
    int position = 0;  // the position the next byte must carry; 0: waiting for a frame start
    std::string collected;
    int timeouts = 0;
    long long lineMicros = 0;  // line time spent in this call without a valid frame
    bool idle = false;
    NoValidFrame = false;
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

        auto started = std::chrono::steady_clock::now();
        int v = static_cast<std::int16_t>(kordel_.READBYTE());
        std::string hex = ByteMonitorText(v);
        view_.SetText("txtLink", hex);

        idle = false;
        const int carried = v >> 4;  // the position a received byte carries
        if (v == -1) {
            ++timeouts;
            lineMicros += kTimeoutMicros;
            idle = std::chrono::steady_clock::now() - started < kInstantFailure;
        } else {
            timeouts = 0;
            lineMicros += kByteMicros;
        }

        if (v != -1 && carried == 1) {
            if (position > 1)
                ++BadFrames;  // a new frame start breaks off the one collected so far
            position = 1;
            collected.clear();
        } else if (position > 0 && (v == -1 || carried != position)) {
            ++BadFrames;  // a time-out or a byte out of place inside the frame
            position = 0;
        }
        if (timeouts > 10)
            return "ERROR";
        if (lineMicros >= kNoFrameMicros) {
            NoValidFrame = true;
            return "ERROR";
        }
        if (position == 0)
            continue;

        FrameBytes[static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(v & 0x0F);
        collected += hex[1];
        ++position;
        if (position > 14) {
            ++GoodFrames;
            return collected;
        }
    }
}

void mTessaro::StopReading() {
    StopRequested = 1;
}

void mTessaro::ClosePort() {
    kordel_.CLOSECOM();
}

std::string mTessaro::DecodeReading() {
    StopRequested = 0;
    pump_.DoEvents();
    if (pump_.Ending())
        return {};
    std::string frame = ReadFrame();
    if (frame == "ERROR" || frame == "STOP")
        return {};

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
            text = NumberText(LeadingNumber(text) * prefix.factor);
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

}  // namespace tessaro
