#include "form/LogSeries.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sstream>

#include "form/SeriesJournal.h"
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
}

// A correction beyond the range of a number logs no value: no line, and the CSV says why.
TEST_F(LogSeriesCsv, ACorrectionBeyondTheRangeLogsNoValue) {
    const auto file = dir / "series.csv";
    Console c;
    EXPECT_EQ(c.Run({.dt = "1",
                     .tmax = "2",
                     .cook = true,
                     .cookA = "1e308",
                     .cookB = "1e308",
                     .csv = file.string()}),
              0);
    EXPECT_EQ(Console::Read(c.out), "");
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << "header, two samples, the complete line";
    for (std::size_t i = 1; i <= 2; ++i)
        EXPECT_NE(lines[i].find(",,-3.541,V DC,out of range\r"), std::string::npos) << lines[i];
}

// A CSV file that cannot be written is refused before the port opens: no series runs for
// nothing. A file that exists keeps what it holds until the series writes it.
TEST_F(LogSeriesCsv, AFileThatCannotBeWrittenFailsAtTheStart) {
    const auto kept = dir / "kept.csv";
    std::ofstream(kept) << "old\n";
    struct Row {
        std::filesystem::path file;
        std::string reason;
    } rows[] = {
        {dir / "no" / "such.csv", "No such file or directory"},
        {dir, "Is a directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file.string());
        Console c;
        EXPECT_EQ(c.Run({.dt = "1", .tmax = "3", .csv = row.file.string()}), 1);
        EXPECT_EQ(Console::Read(c.err), "tessaro-cli log: cannot write the CSV file " +
                                            row.file.string() + ": " + row.reason + "\n");
        EXPECT_EQ(Console::Read(c.out), "");
        EXPECT_TRUE(c.kordel.opened.empty()) << "the port is not opened";
    }
    // The check leaves no file behind, and a file that is there as it was.
    Console failing;
    failing.kordel.openResult = 0;
    EXPECT_EQ(failing.Run({.dt = "1", .tmax = "3", .csv = (dir / "new.csv").string()}), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "new.csv"));
    EXPECT_EQ(failing.Run({.dt = "1", .tmax = "3", .csv = kept.string()}), 1);
    std::ifstream in(kept);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "old\n");
}

// A write to the output that fails ends the series at once: the port closed, the CSV
// completed; a closed pipe is done, any other error a failure with the reason.
TEST_F(LogSeriesCsv, AnOutputThatCannotBeWrittenEndsTheSeriesAtOnce) {
    std::signal(SIGPIPE, SIG_IGN);  // as tessaro-cli log has it
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);
    struct Row {
        const char* name;
        std::FILE* out;
        int status;
        std::string err;
    } rows[] = {
        {"a closed pipe", fdopen(pipeEnds[1], "w"), 0, ""},
        {"a full device", std::fopen("/dev/full", "w"), 1,
         "tessaro-cli log: cannot write to standard output: No space left on device\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.out, nullptr);
        Console c;
        std::fclose(c.out);
        c.out = row.out;
        const auto file = dir / "series.csv";
        EXPECT_EQ(c.Run({.dt = "10", .tmax = "1000", .csv = file.string()}), row.status);
        EXPECT_EQ(Console::Read(c.err), "Series journal: " + file.string() + "\n" + row.err);
        EXPECT_FALSE(c.kordel.portOpen) << "the port is closed";
        EXPECT_LT(c.kordel.now, 10000) << "the wait after the failed write is not waited out";
        EXPECT_TRUE(IsCompleteJournal(file));
    }
}

}  // namespace
}  // namespace tessaro
