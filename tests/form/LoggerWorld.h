// A FakeWorld with a meter on an open port that sends captured display frames back to back
// (14 bytes of 4 virtual ms each: one frame every 56 ms), and a pump whose waits advance the
// virtual clock.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/FakeWorld.h"

namespace tessaro::testing {

struct CapturedFrame {
    std::array<int, 14> bytes;
    const char* value;  // the value text Cook gives with the correction off
};

// Frames captured from real meters (tests/logger/frames.tsv lists their source rows).
inline const std::array<CapturedFrame, 6> kFrames{{
    {{0x17, 0x27, 0x3D, 0x43, 0x5F, 0x6B, 0x7F, 0x81, 0x95, 0xA0, 0xB0, 0xC0, 0xD4, 0xE8}, " 9.97"},
    {{0x17, 0x29, 0x3F, 0x4B, 0x5E, 0x62, 0x77, 0x80, 0x95, 0xA0, 0xB0, 0xC0, 0xD4, 0xE8},
     "-3.541"},
    {{0x13, 0x27, 0x3D, 0x41, 0x5F, 0x62, 0x77, 0x8F, 0x9F, 0xA0, 0xB0, 0xC0, 0xD0, 0xE4}, " 34.8"},
    {{0x11, 0x27, 0x3D, 0x4F, 0x5F, 0x63, 0x7E, 0x82, 0x97, 0xA1, 0xB0, 0xC0, 0xD4, 0xE8}, " .854"},
    {{0x11, 0x20, 0x35, 0x43, 0x5F, 0x65, 0x7B, 0x89, 0x9F, 0xA0, 0xB1, 0xC4, 0xD0, 0xE8},
     " 192.3"},
    {{0x17, 0x2F, 0x3D, 0x47, 0x5D, 0x60, 0x75, 0x8D, 0x9B, 0xA0, 0xB8, 0xC0, 0xD4, 0xE8},
     "-.0012"},
}};

constexpr int kFrameMs = 14 * 4;

// A meter on an open port that sends the frames `frameOf` chooses, back to back.
struct FakeMeter {
    // Which of kFrames the n-th frame sent (0-based) is.
    std::function<int(int n)> frameOf = [](int) { return 0; };
    int framesSent = 0;
    int byteInFrame = 0;
    int current = 0;

    explicit FakeMeter(FakeKordel& kordel) {
        kordel.portOpen = true;
        kordel.whenEmpty = [this] {
            if (byteInFrame == 0)
                current = frameOf(framesSent++);
            const int b = kFrames.at(current).bytes.at(byteInFrame);
            byteInFrame = (byteInFrame + 1) % 14;
            return b;
        };
    }
};

struct LoggerWorld : FakeWorld {
    FakeMeter meter{kordel};
    std::function<int(int n)>& frameOf = meter.frameOf;

    LoggerWorld() {
        pump.onWait = [this](int ms) { kordel.now += ms; };
    }

    // START with the given interval and duration, then the series as the live loop runs it.
    void RunSeries(const std::string& dt, const std::string& tmax) {
        view.texts["txtInterval"] = dt;
        view.texts["txttmax"] = tmax;
        form.cmdStart_Click();
        form.Datalogger();
    }

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        const std::string& text = form.LoggedData;
        for (std::size_t from = 0; from < text.size();) {
            const std::size_t end = text.find("\r\n", from);
            if (end == std::string::npos) {
                lines.push_back(text.substr(from) + "<no CR LF>");
                break;
            }
            lines.push_back(text.substr(from, end - from));
            from = end + 2;
        }
        return lines;
    }
};

}  // namespace tessaro::testing
