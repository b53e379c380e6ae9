#include "form/LogSeries.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sstream>

#include "tests/form/LoggerWorld.h"
#include "tests/support/TempFolder.h"

namespace tessaro {
namespace {

using namespace testing;

// The console's view, pump and KORDEL binding (here the fakes), a meter sending 09.97 V
// and -3.541 V alternately, and the two output streams.
struct Console {
    FakeKordel kordel;
    FakeMeter meter{kordel};
    FakePump pump;
    FakeView view;
    FakeClipboard clipboard;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    bool interrupted = false;

    Console() {
        meter.frameOf = [](int n) { return n % 2; };
        pump.onWait = [this](int ms) { kordel.now += ms; };
    }
    ~Console() {
        std::fclose(out);
        std::fclose(err);
    }
    int Run(const LogOptions& options) {
        return RunLogSeries(options, view, pump, kordel, clipboard, out, err,
                            [this] { return interrupted; });
    }
    static std::string Read(std::FILE* f) {
        std::string text;
        std::rewind(f);
        for (int c; (c = std::fgetc(f)) != EOF;)
            text.push_back(static_cast<char>(c));
        return text;
    }
};

TEST(LogSeries, PrintsEachLineWhenLoggedThenTheCaptions) {
    Console c;
    c.view.onMessage = [](const auto&) { FAIL() << "no message box reaches the console"; };
    EXPECT_EQ(c.Run({.dt = "1", .tmax = "3"}), 0);
    // The live pass decodes frame 0 before the series: the series' samples are frames 1, 19
    // and 37, all -3.541. dy shows the single precision of the previous value.
    EXPECT_EQ(Console::Read(c.out), " .056\t-3.541\n 1.064\t-3.541\n 2.072\t-3.541\n");
    EXPECT_EQ(Console::Read(c.err),
              "i = 3\nt/s = 2.072\ny =-3.541\ndy =0\nMIN =-3.541\nMAX =-3.541\n");
    ASSERT_EQ(c.kordel.opened.size(), 1u);
    EXPECT_EQ(c.kordel.opened[0], "COM1:2400,N,8,1");
    EXPECT_FALSE(c.kordel.portOpen) << "the port is closed after the series";
    EXPECT_EQ(c.clipboard.text, "") << "the question is answered No";
}

TEST(LogSeries, CommaCrLfCorrectionAndPort) {
    Console c;
    c.meter.frameOf = [](int) { return 1; };  // -3.541
    EXPECT_EQ(c.Run({.dt = "0",
                     .tmax = "6",
                     .port = "COM7",
                     .cook = true,
                     .cookA = "2",
                     .cookB = "1",
                     .comma = true,
                     .crlf = true}),
              0);
    EXPECT_EQ(Console::Read(c.out), " ,056\t-6,082\r\n ,112\t-6,082\r\n");
    EXPECT_EQ(c.kordel.opened.at(0), "COM7:2400,N,8,1");
}

TEST(LogSeries, InterruptActsLikeStop) {
    Console c;
    c.pump.each = [&](int) {
        if (c.kordel.now >= 1500)
            c.interrupted = true;
    };
    EXPECT_EQ(c.Run({.dt = "1", .tmax = "100"}), 0);
    // The wait in progress runs to its end; the series has two lines.
    EXPECT_EQ(Console::Read(c.out), " .056\t-3.541\n 1.064\t-3.541\n");
    EXPECT_EQ(c.kordel.now, 2 * kFrameMs + 2 * 1008) << "the live pass's frame, then the series";
}

TEST(LogSeries, InterruptBeforeTheSeriesEndsTheProgram) {
    Console c;
    c.interrupted = true;
    EXPECT_EQ(c.Run({.dt = "1", .tmax = "100"}), 0);
    EXPECT_EQ(Console::Read(c.out), "");
    EXPECT_LT(c.kordel.now, 1000);
}

TEST(LogSeries, PortThatCannotBeOpened) {
    Console c;
    c.kordel.openResult = 0;
    EXPECT_EQ(c.Run({.dt = "1", .tmax = "100"}), 1);
    EXPECT_EQ(Console::Read(c.out), "");
    EXPECT_EQ(Console::Read(c.err), "");
    ASSERT_EQ(c.view.messages.size(), 1u);
    EXPECT_EQ(c.view.messages[0].prompt, "Could not open COM port!");
}

TEST(LogSeries, DurationZeroLogsNothing) {
    Console c;
    EXPECT_EQ(c.Run({.dt = "1", .tmax = "0"}), 0);
    EXPECT_EQ(Console::Read(c.out), "");
    EXPECT_EQ(Console::Read(c.err), "i = 0\nt = 0\ny =\ndy =\nMIN =\nMAX =\n");
    EXPECT_TRUE(c.view.messages.empty());
}

TEST(LogSeries, SeriesThatCannotStart) {
    Console c;
    EXPECT_EQ(c.Run({.dt = "1E-9", .tmax = "100"}), 1);
    EXPECT_EQ(Console::Read(c.out), "");
    ASSERT_EQ(c.view.messages.size(), 1u);
    EXPECT_NE(c.view.messages[0].prompt.find("too small"), std::string::npos);
    EXPECT_EQ(Console::Read(c.err), "i = 0\nt = 0\ny =\ndy =\nMIN =\nMAX =\n");
}

// --csv FILE: the series as it is logged, in the journal's format, beside the printed lines;
// a file that cannot be written fails the run, with the reason on the error stream.
class LogSeriesCsv : public TempFolderTest {};

TEST_F(LogSeriesCsv, WritesTheSeriesAsItIsLogged) {
    const auto file = dir / "series.csv";
    Console c;
    EXPECT_EQ(c.Run({.dt = "1", .tmax = "3", .csv = file.string()}), 0);
    EXPECT_EQ(Console::Read(c.out), " .056\t-3.541\n 1.064\t-3.541\n 2.072\t-3.541\n");
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u) << "header, three samples, the complete line";
    EXPECT_EQ(lines[0].rfind("time,t,value,raw,unit,status", 0), 0u) << lines[0];
    for (int i = 1; i <= 3; ++i)
        EXPECT_NE(lines[static_cast<std::size_t>(i)].find(",-3.541,"), std::string::npos)
            << lines[static_cast<std::size_t>(i)];
    EXPECT_NE(lines[4].find("complete"), std::string::npos) << lines[4];

    Console lost;
    EXPECT_EQ(lost.Run({.dt = "1", .tmax = "3", .csv = (dir / "no" / "such.csv").string()}), 1);
    EXPECT_NE(Console::Read(lost.err).find("journal off"), std::string::npos)
        << Console::Read(lost.err);
}

}  // namespace
}  // namespace tessaro
