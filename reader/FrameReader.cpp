#include "reader/FrameReader.h"

#include <chrono>
#include <cstdint>

#include "reader/FrameFormat.h"
#include "reader/NumberText.h"

namespace tessaro {
namespace {

// The byte monitor's text of a READBYTE result: upper-case hex of the 16-bit value, no leading
// zeros (1A, 5, FFFF for a time-out).
std::string Hex16(int value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    auto v = static_cast<std::uint16_t>(value);
    std::string text;
    do {
        text.insert(text.begin(), kDigits[v & 0x0F]);
        v = static_cast<std::uint16_t>(v >> 4);
    } while (v != 0);
    return text;
}

// A time-out that comes back sooner than this did not wait on the line (the port is closed):
// the next pump then waits for events for a short while instead of going round at once.
constexpr auto kInstantFailure = std::chrono::milliseconds(1);
constexpr int kIdleWaitMs = 10;

}  // namespace

mTessaro::mTessaro(KordelFunctions& kordel, EventPump& pump, FormView& view)
    : kordel_(kordel), pump_(pump), view_(view) {}

// Collects one frame: synchronises on a byte with high nibble 1, stores the low nibbles of
// 14 positions in FrameBytes, ends on 11 consecutive time-outs ("ERROR") or a stop request
// ("STOP"). Re-entrant: every counter is a local.
std::string mTessaro::ReadFrame() {
    int position = 0;
    std::string collected;
    int timeouts = 0;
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

        auto started = std::chrono::steady_clock::now();
        int v = static_cast<std::int16_t>(kordel_.READBYTE());
        std::string hex = Hex16(v);
        view_.SetText("txtLink", hex);

        idle = false;
        if (v == -1) {
            ++timeouts;
            if (timeouts > 10)
                return "ERROR";
            idle = std::chrono::steady_clock::now() - started < kInstantFailure;
        } else {
            timeouts = 0;
        }
        if (hex[0] == '1')
            position = 1;
        if (position == 0)
            continue;
        FrameBytes[static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(v & 0x0F);
        if (hex.size() > 1)
            collected += hex[1];
        ++position;
        if (position > 14)
            return collected;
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
