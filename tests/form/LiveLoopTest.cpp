// The live loop inside the CONNECT handler, driven by scripted bytes and scripted clicks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/form/Frames.h"
#include "tests/support/FakeWorld.h"

namespace tessaro::testing {
namespace {

constexpr Rgb kGreen{0, 128, 0};
constexpr Rgb kRed{192, 0, 0};

// Records every distinct (status, value) pair shown, in order, as the loop pumps.
struct Observer {
    std::vector<std::string> shown;
    void Watch(FakeWorld& w) {
        w.pump.each = [this, &w](int) {
            std::string now = w.view.Text("lblConnection") + " " + w.view.Text("lblValue");
            if (shown.empty() || shown.back() != now)
                shown.push_back(now);
        };
    }
};

class LiveLoop : public ::testing::Test {
  protected:
    FakeWorld w;
    void SetUp() override { w.form.Form_Load(); }
    // DISCONNECT at the first pump at which the big display shows `value`.
    void DisconnectWhenShown(const std::string& value) {
        auto previous = w.pump.each;
        w.pump.each = [this, previous, value](int n) {
            if (previous)
                previous(n);
            if (w.view.Text("lblValue") == value && w.form.DisconnectRequested == 0) {
                w.form.cmdDisconnect_Click();
            }
        };
    }
};

TEST_F(LiveLoop, StartShowsDisconnectedAndZeroWithCom1) {
    EXPECT_EQ(w.view.Text("lblConnection"), "DISCONNECTED");
    EXPECT_EQ(w.view.ForeColor("lblConnection"), kRed);
    EXPECT_EQ(w.view.Text("lblValue"), "0");
    EXPECT_EQ(w.view.Value("optComport(0)"), 1);
    EXPECT_TRUE(w.kordel.opened.empty());
    EXPECT_EQ(w.kordel.reads, 0);
}

TEST_F(LiveLoop, MeterSendingValueFollowsEveryFrameUntilDisconnect) {
    w.kordel.Feed({0x95, 0xA0});  // the end of a frame: skipped until the next frame start
    w.kordel.FeedRange(kFrame0854);
    w.kordel.FeedRange(kFrameMinus3541);
    w.kordel.FeedRange(kFrame0854);
    Observer seen;
    seen.Watch(w);
    DisconnectWhenShown("-3.541");

    w.form.cmdConnect_Click();

    ASSERT_EQ(w.kordel.opened, std::vector<std::string>{"COM1:2400,N,8,1"});
    EXPECT_EQ(seen.shown, (std::vector<std::string>{"CONNECTED 0", "CONNECTED .854",
                                                    "CONNECTED -3.541", "DISCONNECTED -3.541"}));
    // The pass begun after DISCONNECT decodes nothing on the closed port: the loop ends without
    // waiting for the meter, and the third frame is never read.
    EXPECT_EQ(w.view.Text("lblConnection"), "DISCONNECTED");
    EXPECT_EQ(w.view.ForeColor("lblConnection"), kRed);
    EXPECT_EQ(w.view.Text("lblValue"), "0");
    EXPECT_EQ(w.kordel.closeCount, 1);
    EXPECT_EQ(w.kordel.bytes.size(), kFrame0854.size());
    EXPECT_TRUE(w.view.messages.empty());
}

TEST_F(LiveLoop, DisconnectBeforeAFramesLastByteShowsNoValue) {
    w.kordel.FeedRange(kFrameMinus3541);
    w.kordel.FeedRange(kFrame0854);
    // DISCONNECT in the pump before the frame's 14th READBYTE: on the closed port that read is a
    // time-out inside the frame, so the frame does not count and nothing is shown from it.
    w.kordel.afterRead = [this](int) {
        if (w.kordel.reads == 13) {
            w.pump.at[w.pump.pumps + 1] = [this] { w.form.cmdDisconnect_Click(); };
        }
    };

    w.form.cmdConnect_Click();

    EXPECT_EQ(w.kordel.reads, 14) << "the loop ends with the pass that was running";
    EXPECT_EQ(w.view.Text("lblConnection"), "DISCONNECTED");
    EXPECT_EQ(w.view.Text("lblValue"), "0");
}

TEST_F(LiveLoop, SilentMeterShowsDisconnectedAfterElevenTimeoutsThenRecovers) {
    for (int i = 0; i < 11; ++i)
        w.kordel.Feed({-1});
    w.kordel.FeedRange(kFrame0854);
    Observer seen;
    seen.Watch(w);
    DisconnectWhenShown(".854");

    w.form.cmdConnect_Click();

    EXPECT_EQ(seen.shown, (std::vector<std::string>{"CONNECTED 0", "DISCONNECTED 0",
                                                    "CONNECTED .854", "DISCONNECTED .854"}));
    EXPECT_EQ(w.kordel.now, 11 * 101 + 14 * 4) << "eleven time-outs, then one frame";
}

TEST_F(LiveLoop, PortThatDoesNotOpenReportsThenRunsOnTheClosedPortWithoutSpinning) {
    w.kordel.openResult = 0;
    w.view.SetValue("optComport(1)", 1);
    w.view.SetValue("chkCook", 1);
    w.view.SetText("txtCookA", "2");
    w.view.SetText("txtCookB", "-1");
    int passesAtDisconnect = 0;
    w.pump.at[100] = [&] {
        passesAtDisconnect = w.kordel.reads / 11;
        w.form.cmdDisconnect_Click();
    };

    w.form.cmdConnect_Click();

    EXPECT_EQ(w.kordel.opened, std::vector<std::string>{"COM2:2400,N,8,1"});
    ASSERT_EQ(w.view.messages.size(), 1u);
    EXPECT_EQ(w.view.messages[0].prompt, "Could not open COM port!");
    EXPECT_EQ(w.view.messages[0].style, vbOKOnly);
    EXPECT_EQ(w.view.messages[0].title, "");
    EXPECT_EQ(w.view.Text("lblConnection"), "DISCONNECTED");
    EXPECT_EQ(w.view.ForeColor("lblConnection"), kRed);
    EXPECT_EQ(w.view.Text("lblValue"), "-1") << "the correction of 0 with a = 2, b = -1";
    EXPECT_EQ(w.kordel.now, 0) << "reads on a closed port fail at once";
    // Every read that failed at once was followed by a bounded wait for events (in the frame
    // read), so the loop does not spin.
    EXPECT_GE(w.pump.waits, passesAtDisconnect * 10);
    EXPECT_GT(w.pump.waitedMs, 0);
}

TEST_F(LiveLoop, DisconnectWhileIdleThenConnectWorksAsUsual) {
    w.form.cmdDisconnect_Click();
    EXPECT_EQ(w.view.Text("lblConnection"), "DISCONNECTED");
    EXPECT_EQ(w.form.DisconnectRequested, 1);
    EXPECT_EQ(w.kordel.closeCount, 1);
    EXPECT_EQ(w.form.reader.StopRequested, 1);

    w.kordel.FeedRange(kFrame0854);
    DisconnectWhenShown(".854");
    w.form.cmdConnect_Click();
    EXPECT_EQ(w.kordel.opened.size(), 1u);
    EXPECT_EQ(w.view.Text("lblValue"), "0");
    EXPECT_EQ(w.kordel.reads, 14 + 11) << "one frame, then a pass on the closed port";
}

TEST_F(LiveLoop, NestedConnectAndOneDisconnectEndBothLoops) {
    for (int i = 0; i < 8; ++i)
        w.kordel.FeedRange(kFrame0854);
    int depth = 0, maxDepth = 0;
    w.pump.at[5] = [&] {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        w.form.cmdConnect_Click();  // nested in the outer loop's frame read
        --depth;
    };
    w.pump.at[40] = [&] { w.form.cmdDisconnect_Click(); };

    w.form.cmdConnect_Click();

    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(w.kordel.opened.size(), 2u);
    EXPECT_EQ(w.form.DisconnectRequested, 1);
    EXPECT_EQ(w.view.Text("lblConnection"), "DISCONNECTED");
    const int readsAfterBoth = w.kordel.reads;

    // CONNECT works again afterwards.
    w.kordel.bytes.clear();
    w.kordel.FeedRange(kFrameMinus3541);
    DisconnectWhenShown("-3.541");
    w.form.cmdConnect_Click();
    EXPECT_EQ(w.kordel.opened.size(), 3u);
    EXPECT_EQ(w.kordel.reads, readsAfterBoth + 14 + 11);
}

TEST_F(LiveLoop, ClosingTheWindowDuringTheLoopStopsAllWorkAtOnce) {
    w.kordel.whenEmpty = [] { return 0x11; };  // a stream of frame starts: never a frame
    int readsAtClose = 0, writesAtClose = 0;
    w.pump.at[30] = [&] {
        int cancel = 0;
        w.form.Form_Unload(cancel);
        readsAtClose = w.kordel.reads;
        writesAtClose = w.view.textWrites;
    };

    w.form.cmdConnect_Click();  // returns once the unload has run

    EXPECT_TRUE(w.view.ended);
    EXPECT_EQ(w.kordel.reads, readsAtClose) << "no read after the unload";
    EXPECT_EQ(w.view.textWrites, writesAtClose) << "no display after the unload";
    EXPECT_TRUE(w.view.messages.empty()) << "not armed: no question";
    EXPECT_EQ(w.kordel.closeCount, 0) << "the port is released by the program's end";
}

// What each pass hands its observer, recorded with what the window showed at that moment.
struct PassLog : LiveObserver {
    FakeWorld& w;
    // reading | corrected | display | lblValue | the unit of the last frame read
    std::vector<std::string> passes;
    std::function<void()> afterPass;
    explicit PassLog(FakeWorld& world) : w(world) { w.form.liveObserver = this; }
    void OnLivePass(const LivePass& pass) override {
        passes.push_back(pass.reading + "|" + pass.corrected + "|" + pass.display + "|" +
                         w.view.Text("lblValue") + "|" +
                         frames::UnitText(w.form.reader.FrameBytes));
        if (afterPass)
            afterPass();
    }
};

TEST_F(LiveLoop, EveryPassIsReportedAndADisconnectThereEndsTheLoop) {
    w.view.SetValue("chkCook", 1);
    w.view.SetText("txtCookA", "2");
    w.kordel.FeedRange(kFrame0854);
    w.kordel.Feed({-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
    w.kordel.FeedRange(kFrameMinus3541);
    w.kordel.FeedRange(kFrame0854);
    int idleWaits = 0;  // waits beyond the reader's own 10 ms ones
    w.pump.onWait = [&](int ms) { idleWaits += ms > 10; };
    PassLog log(w);
    log.afterPass = [&] {
        if (log.passes.size() == 3)
            w.form.cmdDisconnect_Click();
    };

    w.form.cmdConnect_Click();

    EXPECT_EQ(log.passes, (std::vector<std::string>{
                              "0.854 | 1.708|1.708|1.708|V",
                              "| 0|0|0|V",
                              "-3.541 |-7.082|-7.082|-7.082|V DC",
                          }));
    EXPECT_EQ(w.kordel.closeCount, 1);
    EXPECT_EQ(w.kordel.bytes.size(), kFrame0854.size()) << "no read after the third pass";
    EXPECT_EQ(idleWaits, 0) << "a pass without a reading goes straight on";
}

}  // namespace
}  // namespace tessaro::testing
