// A device that goes away while the live loop reads it (the library says "device gone") and
// comes back: the window shows DISCONNECTED, tries the port again every half second through
// the pump, and reads on with no click, in the live loop and in a running series alike.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "form/LivePort.h"
#include "reader/NumberText.h"
#include "tests/form/LoggerWorld.h"

namespace tessaro::testing {
namespace {

constexpr const char* kGone =
    "COM1 (/dev/ttyUSB0): device gone: it hung up (unplugged, or its far end closed); close the "
    "port and open it again once the device is back";

// A LoggerWorld whose meter can be unplugged: while away, every read on the still open port
// times out and the library's text says the device is gone; opens fail until it is back.
struct UnplugWorld : LoggerWorld {
    bool present = true;
    std::vector<std::string> statuses;  // every change of lblConnection, as the pumps see it

    UnplugWorld() {
        form.livePort.nowMs = [this] { return kordel.now; };
        auto meter = kordel.whenEmpty;
        kordel.whenEmpty = [this, meter] { return present ? meter() : -1; };
        pump.each = [this](int) {
            const std::string now = view.Text("lblConnection");
            if (statuses.empty() || statuses.back() != now)
                statuses.push_back(now);
        };
    }
    void Unplug() {
        present = false;
        kordel.errorText = kGone;
        kordel.openResult = 0;
    }
    void Replug() {
        present = true;
        kordel.errorText.clear();  // as a successful open leaves it
        kordel.openResult = 1;
    }
    // Unplugs at virtual time `awayAt` and plugs the device back in at `backAt`.
    void Schedule(std::int64_t awayAt, std::int64_t backAt) {
        kordel.afterRead = [this, awayAt](int) {
            if (present && kordel.now >= awayAt && kordel.openResult == 1 && !replugged)
                Unplug();
        };
        pump.onWait = [this, backAt](int ms) {
            kordel.now += ms;
            if (!present && kordel.now >= backAt) {
                Replug();
                replugged = true;
            }
        };
    }
    bool replugged = false;
};

TEST(DeviceReturn, TheLiveLoopShowsTheGapAndReopensThePortWithoutAClick) {
    UnplugWorld w;
    w.frameOf = [](int n) { return n < 10 ? 1 : 0; };  // -3.541, then 9.97 after the gap
    w.Schedule(300, 3000);
    // DISCONNECT once the meter's value after the gap is shown.
    auto watch = w.pump.each;
    w.pump.each = [&](int n) {
        watch(n);
        if (w.view.Text("lblValue") == "9.97" && w.form.DisconnectRequested == 0)
            w.form.cmdDisconnect_Click();
    };

    w.form.cmdConnect_Click();

    EXPECT_TRUE(w.view.messages.empty()) << "a failed try to reopen asks nothing";
    EXPECT_EQ(w.statuses,
              (std::vector<std::string>{"CONNECTED", "DISCONNECTED", "CONNECTED", "DISCONNECTED"}));
    // CONNECT's open, then the same settings again and again, half a second apart, until one
    // succeeds after the device is back.
    ASSERT_GE(w.kordel.opened.size(), 4u);
    for (const std::string& settings : w.kordel.opened)
        EXPECT_EQ(settings, "COM1:2400,N,8,1");
    for (std::size_t i = 2; i < w.kordel.openedAt.size(); ++i)
        EXPECT_GE(w.kordel.openedAt[i] - w.kordel.openedAt[i - 1], LivePort::kRetryMs) << i;
    EXPECT_GE(w.kordel.openedAt.back(), 3000);
    EXPECT_LT(w.kordel.openedAt.back(), 3000 + LivePort::kRetryMs + 20);
    EXPECT_EQ(w.kordel.closeCount, 2) << "closed when it went away, and by DISCONNECT";
}

TEST(DeviceReturn, ARunningSeriesKeepsItsSamplesAndGoesOnAcrossTheGap) {
    UnplugWorld w;
    w.frameOf = [](int) { return 4; };  // 192.3
    w.Schedule(3500, 6000);
    w.view.texts["txtInterval"] = "1";
    w.view.texts["txttmax"] = "10";
    w.view.onMessage = [&](const FakeView::Message& m) {
        if (m.prompt == "Copy values to clipboard?")
            w.pump.at[w.pump.pumps + 1] = [&] { w.form.cmdDisconnect_Click(); };
    };
    std::vector<std::string> duringSeries;
    auto watch = w.pump.each;
    w.pump.each = [&](int n) {
        watch(n);
        if (w.form.LoggerArmed == 1 &&
            (duringSeries.empty() || duringSeries.back() != w.view.Text("lblConnection")))
            duringSeries.push_back(w.view.Text("lblConnection"));
    };

    w.form.cmdStart_Click();
    w.form.cmdConnect_Click();

    EXPECT_EQ(duringSeries, (std::vector<std::string>{"CONNECTED", "DISCONNECTED", "CONNECTED"}));
    const std::vector<std::string> lines = w.Lines();
    // The samples while the device was away log no value; the others stay as they were, and
    // the stamps keep counting through the gap.
    ASSERT_GE(lines.size(), 7u) << w.form.LoggedData;
    ASSERT_LT(lines.size(), 10u) << w.form.LoggedData;
    for (const std::string& line : lines)
        EXPECT_EQ(line.substr(line.find('\t')), "\t 192.3") << line;
    EXPECT_EQ(w.view.Text("lbli"), "i = 10");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].substr(lines[i].find('\t')), "\t 192.3") << lines[i];
    double previous = -1;
    for (const std::string& line : lines) {
        const double stamp = LeadingNumber(line.substr(0, line.find('\t')));
        EXPECT_GT(stamp, previous + 0.9) << line;
        previous = stamp;
    }
    EXPECT_EQ(lines.back().substr(lines.back().find('\t')), "\t 192.3") << "read on after it";
    EXPECT_GE(w.kordel.opened.size(), 3u);
}

TEST(DeviceReturn, NothingIsReopenedWithoutAGoneDevice) {
    struct Row {
        const char* name;
        std::function<void(UnplugWorld&)> set;
    };
    const Row rows[] = {
        // Silence alone (a meter switched off) is no device gone: the port stays open.
        {"a silent meter",
         [](UnplugWorld& w) {
             w.present = false;
             w.pump.at[200] = [&w] { w.form.cmdDisconnect_Click(); };
         }},
        // DISCONNECT while the loop waits for the device ends the waiting.
        {"DISCONNECT during the wait",
         [](UnplugWorld& w) {
             w.Unplug();
             w.pump.onWait = [&w](int ms) {
                 w.kordel.now += ms;
                 if (w.form.livePort.Away() && w.form.DisconnectRequested == 0)
                     w.form.cmdDisconnect_Click();
             };
             w.kordel.openResult = 1;  // CONNECT's own open succeeds
         }},
        // An open that failed with a "device gone" reason is no port that went away.
        {"CONNECT failed",
         [](UnplugWorld& w) {
             w.Unplug();
             w.pump.at[200] = [&w] { w.form.cmdDisconnect_Click(); };
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UnplugWorld w;
        row.set(w);
        w.form.cmdConnect_Click();
        EXPECT_EQ(w.kordel.opened.size(), 1u);
        EXPECT_EQ(w.view.Text("lblConnection"), "DISCONNECTED");
        EXPECT_FALSE(w.form.livePort.Away());
    }
}

}  // namespace
}  // namespace tessaro::testing
