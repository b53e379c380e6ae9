#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/form/LoggerWorld.h"

namespace tessaro {
namespace {

using testing::kFrameMs;
using testing::kFrames;
using testing::LoggerWorld;

std::string Line(const std::string& stamp, const std::string& value) {
    return stamp + "\t" + value;
}

// dt = 1 s: a wait ends with the first TIMEREAD above 1000 ms, after 18 frames (1008 ms).
TEST(Datalogger, SeriesOfTenOneSecondSamples) {
    LoggerWorld w;
    w.frameOf = [](int n) { return n % 5; };
    w.view.answers = {vbYes};
    w.RunSeries("1", "10");

    // Stamp 1 is the first frame read (56 ms), not 0; then a running sum of wait lengths.
    // The value of sample i >= 2 is the last frame of wait i - 1, frame 18 (i - 1).
    const char* stamps[] = {" .056",  " 1.064", " 2.072", " 3.08", " 4.088",
                            " 5.096", " 6.104", " 7.112", " 8.12", " 9.128"};
    std::vector<std::string> want;
    for (int i = 1; i <= 10; ++i) {
        want.push_back(Line(stamps[i - 1], kFrames[(18 * (i - 1)) % 5].value));
    }
    EXPECT_EQ(w.Lines(), want);
    EXPECT_EQ(w.kordel.now, kFrameMs + 10 * 1008) << "the wait after the last sample runs too";
    EXPECT_FLOAT_EQ(w.form.SampleTime, 9.128f);

    ASSERT_EQ(w.view.messages.size(), 1u);
    EXPECT_EQ(w.view.messages[0].prompt, "Copy values to clipboard?");
    EXPECT_EQ(w.view.messages[0].style, vbYesNo);
    EXPECT_EQ(w.view.messages[0].title, "Data logger ready!");
    EXPECT_EQ(w.clipboard.text, w.form.LoggedData);
    EXPECT_EQ(w.form.LoggerArmed, 0);
    EXPECT_EQ(w.view.texts["lbli"], "i = 10");
    EXPECT_EQ(w.view.texts["lblt"], "t/s = 9.128");
}

TEST(Datalogger, SampleCountFromIntervalAndDuration) {
    struct Row {
        std::string dt, tmax;
        std::size_t samples;
    };
    const Row rows[] = {
        {"4", "10", 2},                                // 2.5 rounds to the even 2
        {"4", "14", 4},                                // 3.5 rounds to the even 4
        {"", "10000", 3333},                           // an interval read as 0 divides by 3
        {"0", "10000", 3333}, {"0,5", "10000", 3333},  // a comma is no decimal separator
        {"1", "0", 0},        {"1", "abc", 0},        {"-1", "10", 0},
    };
    for (const auto& row : rows) {
        LoggerWorld w;
        w.view.answers = {vbYes};
        w.clipboard.text = "old";
        w.RunSeries(row.dt, row.tmax);
        EXPECT_EQ(w.Lines().size(), row.samples) << "dt '" << row.dt << "' tmax '" << row.tmax;
        EXPECT_EQ(w.view.messages.size(), 1u);
        EXPECT_EQ(w.clipboard.text, w.form.LoggedData);
        EXPECT_EQ(w.form.LoggerArmed, 0);
    }
}

// With dt = 0 every wait ends with its first frame: one sample per frame.
TEST(Datalogger, ZeroIntervalLogsEveryFrame) {
    LoggerWorld w;
    w.frameOf = [](int n) { return n % 6; };
    w.RunSeries("0", "12");
    std::vector<std::string> want;
    const char* stamps[] = {" .056", " .112", " .168", " .224"};
    for (int i = 0; i < 4; ++i)
        want.push_back(Line(stamps[i], kFrames[i].value));
    EXPECT_EQ(w.Lines(), want);
}

TEST(Datalogger, SampleCountOutsideThirtyTwoBitsDoesNotStart) {
    struct Row {
        std::string dt, tmax;
        const char* says;
    };
    const Row rows[] = {
        {"1E-9", "10", "too small"},          {"-1E-9", "10", "must be positive"},
        {"-1E-9", "-10", "must be positive"}, {"1", "3E9", "too small"},
        {"1", "1E400", "too small"},
    };
    for (const auto& row : rows) {
        LoggerWorld w;
        w.view.texts["txtInterval"] = row.dt;
        w.view.texts["txttmax"] = row.tmax;
        w.form.cmdStart_Click();
        w.form.LoggedData = " 1\t 2\r\n";
        w.form.SampleTime = 7;
        w.form.Datalogger();
        EXPECT_EQ(w.kordel.reads, 0) << row.dt << " " << row.tmax;
        ASSERT_EQ(w.view.messages.size(), 1u);
        EXPECT_NE(w.view.messages[0].prompt.find(row.says), std::string::npos)
            << w.view.messages[0].prompt;
        EXPECT_EQ(w.view.messages[0].style & vbCritical, vbCritical);
        EXPECT_EQ(w.form.LoggedData, " 1\t 2\r\n");
        EXPECT_EQ(w.form.SampleTime, 7);
        EXPECT_EQ(w.form.LoggerArmed, 0) << "disarmed, so the next live pass does not ask again";
    }
}

// dt = 10 s: each wait is 179 frames, 10024 ms.
TEST(Datalogger, StopInTheMiddleOfAWaitEndsTheSeriesWhenTheWaitEnds) {
    LoggerWorld w;
    bool stopped = false;
    w.pump.each = [&](int) {
        if (!stopped && w.kordel.now >= 25000) {
            stopped = true;
            w.form.cmdStop_Click();
        }
    };
    std::int64_t askedAt = -1;
    w.view.onMessage = [&](const auto&) { askedAt = w.kordel.now; };
    w.RunSeries("10", "100");
    EXPECT_EQ(w.Lines(), (std::vector<std::string>{Line(" .056", " 9.97"), Line(" 10.08", " 9.97"),
                                                   Line(" 20.104", " 9.97")}));
    EXPECT_EQ(askedAt, kFrameMs + 3 * 10024) << "the third wait ran to its end";
    EXPECT_EQ(w.view.messages.size(), 1u);
    EXPECT_EQ(w.form.LoggerArmed, 0);
}

TEST(Datalogger, StartDuringASeriesRestartsOnlyTheText) {
    LoggerWorld w;
    w.frameOf = [](int n) { return n < 20 ? 0 : 1; };
    bool restarted = false;
    w.pump.each = [&](int) {
        if (!restarted && w.kordel.now >= 1500) {
            restarted = true;
            w.view.values["chkCook"] = 1;
            w.view.texts["txtCookA"] = "2";
            w.form.cmdStart_Click();  // reloads the correction too
        }
    };
    w.RunSeries("1", "4");
    EXPECT_EQ(w.Lines(),
              (std::vector<std::string>{Line(" 2.072", "-7.082"), Line(" 3.08", "-7.082")}));
    EXPECT_EQ(w.view.texts["lbli"], "i = 4");
    EXPECT_EQ(w.form.CookA, 2);
}

// START, then CONNECT: the first live pass runs the series; DISCONNECT in the middle of a
// 10 s wait ends it when that wait ends, on the closed port, and then the live loop.
TEST(Datalogger, DisconnectEndsTheSeriesAfterTheWaitWithoutSpinning) {
    LoggerWorld w;
    int readsAtClose = -1;
    std::int64_t closedAt = 0;
    w.pump.each = [&](int) {
        if (readsAtClose < 0 && w.kordel.now >= 5000) {
            w.form.cmdDisconnect_Click();
            readsAtClose = w.kordel.reads;
            closedAt = w.kordel.now;
        }
    };
    std::int64_t askedAt = -1;
    int readsAtQuestion = -1;
    w.view.onMessage = [&](const auto&) {
        askedAt = w.kordel.now;
        readsAtQuestion = w.kordel.reads;
    };
    w.view.texts["txtInterval"] = "10";
    w.view.texts["txttmax"] = "100";
    w.form.cmdStart_Click();
    w.form.cmdConnect_Click();  // returns when the live loop has ended

    EXPECT_EQ(w.Lines().size(), 1u);
    ASSERT_EQ(w.view.messages.size(), 1u);
    EXPECT_GT(askedAt, 10000) << "the wait in progress ran to its end";
    EXPECT_EQ(w.kordel.reads, readsAtQuestion) << "the pass ends without a further decode";
    EXPECT_EQ(w.form.LoggerArmed, 0);
    // Every round on the closed port waited for events instead of going round at once.
    EXPECT_LE(w.kordel.reads - readsAtClose, 11 * ((askedAt - closedAt) / 20 + 2));
    EXPECT_GT(w.pump.waits, 0);
}

// CONNECT during a series nests a live loop whose first pass runs a second series; the outer
// series ends after its wait once that loop has ended, with its own question box.
TEST(Datalogger, ConnectDuringASeriesNestsASecondSeries) {
    LoggerWorld w;
    w.frameOf = [](int n) { return n % 5; };
    bool nested = false;
    bool disconnect = false;
    w.pump.each = [&](int) {
        if (!nested && w.kordel.now >= 500) {
            nested = true;
            w.form.cmdConnect_Click();  // returns when the nested loop has ended
            EXPECT_EQ(w.form.LoggerArmed, 0);
            EXPECT_EQ(w.Lines().size(), 3u) << "the nested series logged its own three lines";
        } else if (disconnect) {
            disconnect = false;
            w.form.cmdDisconnect_Click();
        }
    };
    w.view.onMessage = [&](const auto&) {
        if (w.view.messages.size() == 1)
            disconnect = true;  // after the nested series' question
    };
    w.view.texts["txtInterval"] = "1";
    w.view.texts["txttmax"] = "3";
    w.form.cmdStart_Click();
    w.form.cmdConnect_Click();

    ASSERT_TRUE(nested);
    ASSERT_EQ(w.view.messages.size(), 2u) << "each series asks once";
    EXPECT_EQ(w.view.messages[1].prompt, "Copy values to clipboard?");
    EXPECT_EQ(w.Lines().size(), 3u) << "the outer series logged nothing after the nested one";
    EXPECT_EQ(w.kordel.opened.size(), 2u);
    EXPECT_EQ(w.form.LoggerArmed, 0);
}

// No frame, no value: a closed port's samples log nothing the meter did not send (today's
// design logged the corrected 0 for each), but the series runs its course without spinning.
TEST(Datalogger, ClosedPortLogsNoValueWithoutSpinning) {
    LoggerWorld w;
    w.kordel.portOpen = false;
    w.RunSeries("0", "30");
    EXPECT_TRUE(w.Lines().empty());
    EXPECT_EQ(w.view.Text("lbli"), "i = 10");
    EXPECT_GE(w.pump.waits, 9);
}

TEST(Datalogger, EndingProgramInsideAWaitReturnsAtOnce) {
    LoggerWorld w;
    int readsAtEnd = -1;
    w.pump.each = [&](int) {
        if (readsAtEnd < 0 && w.kordel.now >= 1500) {
            w.view.EndProgram();
            readsAtEnd = w.kordel.reads;
        }
    };
    w.RunSeries("1", "10");
    EXPECT_TRUE(w.view.messages.empty()) << "no question box after the program ended";
    EXPECT_EQ(w.Lines().size(), 2u);
    EXPECT_LE(w.kordel.reads, readsAtEnd + 1);
}

// A series whose first samples have no frame starts MIN and MAX from its first value, not from
// a 0 the meter never sent or from the series before.
TEST(Datalogger, MinAndMaxStartFromTheFirstValue) {
    LoggerWorld w;
    w.form.MinY = -100;  // left by an earlier series
    w.form.MaxY = 100;
    auto meter = w.kordel.whenEmpty;
    w.kordel.whenEmpty = nullptr;  // silent for the first two seconds
    w.pump.each = [&](int) {
        if (!w.kordel.whenEmpty && w.kordel.now >= 2500)
            w.kordel.whenEmpty = meter;
    };
    w.frameOf = [](int) { return 4; };  // 192.3
    w.RunSeries("1", "5");
    ASSERT_FALSE(w.Lines().empty());
    EXPECT_LT(w.Lines().size(), 5u) << w.form.LoggedData;
    EXPECT_EQ(w.view.Text("lblMin"), "MIN = 192.3");
    EXPECT_EQ(w.view.Text("lblMax"), "MAX = 192.3");
}

}  // namespace
}  // namespace tessaro
