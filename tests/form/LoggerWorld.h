// A FakeWorld with a meter on an open port that sends captured display frames back to back
// (14 bytes of 4 virtual ms each: one frame every 56 ms), and a pump whose waits advance the
// virtual clock.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/FakeWorld.h"
#include "tests/support/FrameFixture.h"

namespace tessaro::testing {

struct CapturedFrame {
    std::vector<int> bytes;
    const char* value;  // the value text Cook gives with the correction off
};

// Frames captured from real meters, from the shared fixture table.
inline const std::array<CapturedFrame, 7> kFrames{{
    {frames::MeterFrame("BL-02").values, " 9.97"},
    {frames::MeterFrame("PF-12").values, "-3.541"},
    {frames::MeterFrame("MS-01").values, " 34.8"},
    {frames::MeterFrame("PF-44").values, " .854"},
    {frames::MeterFrame("BL-10").values, " 192.3"},
    {frames::MeterFrame("PF-02").values, "-.0012"},
    {frames::MeterFrame("MS-15").values, " 0"},  // OL on the ohm range: reads 0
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
