// tessaro-cli read's loop in-process: the window's form over every captured frame, with the
// console's printer on its live loop. What the console prints is what the window shows.
#include "app/ReadMeter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Capture.h"
#include "tests/support/FakeWorld.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/LabelColumns.h"

namespace tessaro {
namespace {

using testing::ReadAll;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// Both kinds of line printed from the same passes, and the window's display at each pass.
struct TwoPrinters : LiveObserver {
    testing::FakeWorld& w;
    std::FILE* plainOut = std::tmpfile();
    std::FILE* tsvOut = std::tmpfile();
    ReadPrinter plain;
    ReadPrinter tsv;
    std::vector<std::string> shown;  // lblValue after each pass

    TwoPrinters(testing::FakeWorld& world, long count)
        : w(world), plain(w.form, false, 0, plainOut), tsv(w.form, true, count, tsvOut) {
        w.form.liveObserver = this;
    }
    ~TwoPrinters() override {
        std::fclose(plainOut);
        std::fclose(tsvOut);
    }
    void OnLivePass(const LivePass& pass) override {
        shown.push_back(w.view.Text("lblValue"));
        plain.OnLivePass(pass);
        tsv.OnLivePass(pass);
    }
};

TEST(ReadMeter, PrintsWhatTheWindowShowsForEveryCapturedFrame) {
    testing::FakeWorld w;
    w.view.SetValue("chkCook", 1);
    w.view.SetText("txtCookA", "1000");
    w.view.SetText("txtCookB", "0.5");
    w.form.Form_Load();
    // Every whole frame of the table (one with a time-out inside is no frame at all).
    std::vector<frames::Row> rows;
    for (const auto& row : frames::MeterFrames())
        if (std::find(row.values.begin(), row.values.end(), -1) == row.values.end())
            rows.push_back(row);
    for (const auto& row : rows)
        w.kordel.FeedRange(row.values);
    w.kordel.Feed({-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});  // a silent pass
    // The silent pass prints its line but is no frame line: one more frame is read.
    const frames::Row last = frames::MeterFrame("PF-12");
    w.kordel.FeedRange(last.values);
    const std::vector<int> unread = frames::MeterFrame("BL-02").values;
    w.kordel.FeedRange(unread);
    rows.insert(rows.end(), {frames::Row{}, last});
    rows[rows.size() - 2].id = "silence";
    const long count = static_cast<long>(rows.size()) - 1;
    TwoPrinters printers(w, count);

    w.form.cmdConnect_Click();

    const auto plain = Lines(ReadAll(printers.plainOut));
    const auto tsv = Lines(ReadAll(printers.tsvOut));
    ASSERT_EQ(tsv.size(), rows.size());
    ASSERT_EQ(plain.size(), tsv.size());
    ASSERT_EQ(printers.shown.size(), tsv.size());
    for (std::size_t i = 0; i < tsv.size(); ++i) {
        const std::string& id = rows[i].id;
        const auto fields = Fields(tsv[i]);
        ASSERT_EQ(fields.size(), 3u) << id << ": " << tsv[i];
        // An overload (a digit shows the L) says OL in place of its reading, which reads 0.
        const bool overload = rows[i].display.lcd.find('L') != std::string::npos;
        EXPECT_EQ(fields[0], overload ? "OL" : rows[i].reading) << id;
        EXPECT_EQ(fields[2], printers.shown[i]) << id << ": the display text is the window's";
        if (!rows[i].reading.empty()) {
            EXPECT_EQ(plain[i].substr(0, plain[i].find(' ')), overload ? "OL" : printers.shown[i])
                << id;
        }
    }
    EXPECT_EQ(plain[rows.size() - 2], "DISCONNECTED");
    EXPECT_EQ(tsv[rows.size() - 2], "\t .5\t.5");
    EXPECT_EQ(plain.back(), "-3540.5 V DC");
    // A few lines in full: the unit and AC/DC annunciators follow the window's display text.
    auto lineOf = [&](const std::string& id) {
        for (std::size_t i = 0; i < rows.size() - 2; ++i)
            if (rows[i].id == id)
                return plain[i] + " | " + tsv[i];
        return std::string("no row ") + id;
    };
    EXPECT_EQ(lineOf("PF-12"), "-3540.5 V DC | -3.541 \t-3540.5\t-3540.5");
    EXPECT_EQ(lineOf("PF-46"), ".5E+0 F |  1.05E-09\t .50000105\t.5E+0");
    EXPECT_EQ(lineOf("PF-50"), "24700.5 | 024.7 \t 24700.5\t24700.5");

    // --count ended the loop through DISCONNECT: the port is closed, the next frame unread.
    EXPECT_EQ(w.form.DisconnectRequested, 1);
    EXPECT_EQ(w.kordel.closeCount, 1);
    EXPECT_EQ(w.kordel.bytes.size(), unread.size());
    EXPECT_EQ(w.view.Text("lblConnection"), "DISCONNECTED");
}

// The words after the display text over every plain frame of the table: the unit (the display
// is in the base unit) and AC/DC as the table says they are lit; with --label the window's label
// too, in the console's spelling, and the window shows the same words under its display.
TEST(ReadMeter, TheLineNamesTheUnitAndWithLabelTheWindowsWords) {
    testing::FakeWorld w;
    w.form.Form_Load();
    std::vector<const frames::Row*> rows;
    for (const auto& row : frames::MeterFrames()) {
        if (frames::IsPlainFrame(row)) {
            rows.push_back(&row);
            w.kordel.FeedRange(row.values);
        }
    }
    struct Printers : LiveObserver {
        testing::FakeWorld& w;
        std::FILE* files[3] = {std::tmpfile(), std::tmpfile(), std::tmpfile()};
        ReadPrinter plain, labelled, tsvLabelled;
        std::vector<std::string> window;  // lblUnit after each pass
        Printers(testing::FakeWorld& world, long count)
            : w(world),
              plain(w.form, false, 0, files[0]),
              labelled(w.form, false, 0, files[1], true),
              tsvLabelled(w.form, true, count, files[2], true) {
            w.form.liveObserver = this;
        }
        ~Printers() override {
            for (std::FILE* f : files)
                std::fclose(f);
        }
        void OnLivePass(const LivePass& pass) override {
            window.push_back(w.view.Text("lblUnit"));
            plain.OnLivePass(pass);
            labelled.OnLivePass(pass);
            tsvLabelled.OnLivePass(pass);
        }
    } printers(w, static_cast<long>(rows.size()));

    w.form.cmdConnect_Click();

    const auto plain = Lines(ReadAll(printers.files[0]));
    const auto labelled = Lines(ReadAll(printers.files[1]));
    const auto tsv = Lines(ReadAll(printers.files[2]));
    ASSERT_EQ(plain.size(), rows.size());
    ASSERT_EQ(labelled.size(), rows.size());
    ASSERT_EQ(tsv.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const frames::Row& row = *rows[i];
        const auto fields = Fields(tsv[i]);
        ASSERT_EQ(fields.size(), 4u) << row.id << ": " << tsv[i];
        const std::string units = frames::ExpectedUnitWords(row);
        const bool overload = row.display.lcd.find('L') != std::string::npos;
        EXPECT_EQ(plain[i], (overload ? "OL" : fields[2]) + (units.empty() ? "" : " " + units))
            << row.id;
        const std::string label = frames::ExpectedLabel(row, true);
        EXPECT_EQ(fields[3], label) << row.id;
        EXPECT_EQ(labelled[i], plain[i] + (label.empty() ? "" : " (" + label + ")")) << row.id;
        EXPECT_EQ(printers.window[i], frames::ExpectedLabel(row, false)) << row.id;
    }
    auto lineOf = [&](const std::string& id) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->id == id)
                return labelled[i];
        return std::string("no row ") + id;
    };
    EXPECT_EQ(lineOf("PF-02"), "-.0012 V DC (V DC AUTO (-001.2 mV))");
    EXPECT_EQ(lineOf("MS-17"), "OL Ohm (OL Ohm (OL MOhm))");
    EXPECT_EQ(lineOf("MS-08"), "2.112E-6 F (F AUTO (2.112 uF))");
    EXPECT_EQ(lineOf("X-blank"), "0");
}

// The whole console path (the console's view, pump and port choice) on scripted bytes.
struct Console {
    testing::FakeKordel kordel;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ~Console() {
        std::fclose(out);
        std::fclose(err);
    }
};

// An overload frame of every meter: the line says the meter's OL (or its own word, UL, HI) with
// the unit (an open circuit is not 0 Ohm), the TSV line the word for the reading; the corrected
// value and the display stay 0.
TEST(ReadMeter, AnOverloadSaysOLWithTheUnitForEveryMeter) {
    struct Case {
        std::string meter, where;
        std::vector<int> frame;
        std::string word, units;  // the display's word: OL, or the meter's own (UL, HI)
    };
    std::vector<Case> cases;
    for (const char* id : {"MS-17", "X-overload"})
        cases.push_back({"lcd14", id, frames::MeterFrame(id).values, "OL", "Ohm"});
    // Protocol tables: hex, state, text, value, prefix, unit, annunciators, source.
    for (const auto& [meter, file] : {std::pair{"fs9922", "fs9922"},
                                      {"es519xx-19200", "es519xx"},
                                      {"ascii-d", "ascii-d"},
                                      {"ut71x", "ut71x"}}) {
        std::ifstream in(std::string(TESSARO_FIXTURES_DIR) + "/protocols/" + file + ".tsv");
        ASSERT_TRUE(in) << file;
        int lineNo = 0;
        for (std::string line; std::getline(in, line);) {
            ++lineNo;
            const auto f = Fields(line);
            if (line.empty() || line[0] == '#' || f.size() < 7 || f[1] != "overload")
                continue;
            std::vector<int> bytes;
            std::istringstream hex(f[0]);
            for (std::string token; hex >> token;)
                bytes.push_back(std::stoi(token, nullptr, 16));
            std::string units = f[5];
            for (const char* acDc : {"AC", "DC"})
                if ((" " + f[6] + " ").find(std::string(" ") + acDc + " ") != std::string::npos)
                    units += (units.empty() ? "" : " ") + std::string(acDc);
            cases.push_back({meter, file + (":" + std::to_string(lineNo)), bytes, f[2], units});
        }
    }
    ASSERT_GE(cases.size(), 10u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meter + " " + c.where);
        for (const bool tsv : {false, true}) {
            Console console;
            for (int i = 0; i < 3; ++i)
                console.kordel.FeedRange(c.frame);
            ReadOptions options;
            options.meter = c.meter;
            options.count = 1;
            options.tsv = tsv;
            EXPECT_EQ(ReadMeter(options, console.kordel, console.out, console.err), 0);
            const std::string expected =
                tsv ? c.word + "\t 0\t0\n" : c.word + (c.units.empty() ? "" : " " + c.units) + "\n";
            EXPECT_EQ(ReadAll(console.out), expected);
        }
    }
}

TEST(ReadMeter, OpensTheNamedPortAndStopsAfterCountLines) {
    Console c;
    for (const char* id : {"PF-12", "PF-44", "BL-02"})
        c.kordel.FeedRange(frames::MeterFrame(id).values);
    ReadOptions options;
    options.port = "COM7";
    options.count = 2;
    EXPECT_EQ(ReadMeter(options, c.kordel, c.out, c.err), 0);
    EXPECT_EQ(ReadAll(c.out), "-3.541 V DC\n.854 V\n");
    EXPECT_EQ(ReadAll(c.err), "");
    EXPECT_EQ(c.kordel.opened, std::vector<std::string>{"COM7:2400,N,8,1"});
    EXPECT_EQ(c.kordel.closeCount, 1);
    EXPECT_EQ(c.kordel.bytes.size(), 14u) << "the third frame is not read";
}

// A correction beyond the range of a number gives no value: Inf in the display and on both
// lines, never the wrong finite number the largest single coefficient would give.
TEST(ReadMeter, ACorrectionBeyondTheRangeShowsNoValue) {
    for (const bool tsv : {false, true}) {
        Console c;
        c.kordel.FeedRange(frames::MeterFrame("PF-12").values);  // -3.541 V DC
        ReadOptions options;
        options.count = 1;
        options.cook = true;
        options.cookA = "1e308";
        options.cookB = "1e308";
        if (tsv)
            options.cookB = "0";  // -3.541 * Inf
        options.tsv = tsv;
        EXPECT_EQ(ReadMeter(options, c.kordel, c.out, c.err), 0);
        // -3.541 * Inf + Inf has no value at all; -3.541 * Inf is -Inf.
        EXPECT_EQ(ReadAll(c.out), tsv ? "-3.541 \t-Inf\t-Inf\n" : "NaN V DC\n");
    }
}

TEST(ReadMeter, APortThatCannotBeOpenedEndsAtOnceWithTheReason) {
    Console c;
    c.kordel.openResult = 0;
    c.kordel.errorText = "COM1 (/dev/ttyUSB0): busy: held by pid 4711 (tessaro-cli)";
    ReadOptions options;
    options.count = 1;
    EXPECT_EQ(ReadMeter(options, c.kordel, c.out, c.err), 1);
    EXPECT_EQ(ReadAll(c.out), "");
    EXPECT_EQ(ReadAll(c.err),
              "Could not open COM port!\nCOM1 (/dev/ttyUSB0): busy: held by pid 4711 "
              "(tessaro-cli)\n");
    EXPECT_EQ(c.kordel.reads, 0) << "no loop on the closed port";
}

// --count counts frame lines; what ends the reading and the exit status it gives.
TEST(ReadMeter, CountsFrameLinesAndSaysHowTheReadingEnded) {
    const std::vector<int> silence(11, -1);
    const std::vector<int> frame = frames::MeterFrame("PF-44").values;  // .854 V
    struct Row {
        const char* name;
        std::vector<std::vector<int>> fed;
        long count;
        std::string out;
        int status;
    };
    const Row rows[] = {
        {"frames", {frame, frame, frame}, 2, ".854 V\n.854 V\n", 0},
        // After a frame, a pass without one is printed and read on from.
        {"a gap between frames",
         {frame, silence, silence, frame},
         2,
         ".854 V\nDISCONNECTED\nDISCONNECTED\n.854 V\n",
         0},
        // No frame at all: its one DISCONNECTED line, then status 3.
        {"no frame", {silence, frame}, 5, "DISCONNECTED\n", 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Console c;
        for (const auto& bytes : row.fed)
            c.kordel.FeedRange(bytes);
        ReadOptions options;
        options.count = row.count;
        EXPECT_EQ(ReadMeter(options, c.kordel, c.out, c.err), row.status);
        EXPECT_EQ(ReadAll(c.out), row.out);
        EXPECT_EQ(ReadAll(c.err), "");
        EXPECT_EQ(c.kordel.closeCount, 1) << "the port is closed";
    }
}

TEST(ReadMeter, AnOutputThatCannotBeWrittenEndsTheReading) {
    std::signal(SIGPIPE, SIG_IGN);  // as tessaro-cli read has it
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);  // nobody reads: EPIPE, as after | head -1
    struct Row {
        const char* name;
        std::FILE* out;
        int status;
        std::string err;
    };
    const Row rows[] = {
        {"a closed pipe", fdopen(pipeEnds[1], "w"), 0, ""},
        {"a full device", std::fopen("/dev/full", "w"), 1,
         "tessaro-cli read: cannot write to standard output: No space left on device\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.out, nullptr);
        Console c;
        for (int i = 0; i < 3; ++i)
            c.kordel.FeedRange(frames::MeterFrame("PF-44").values);
        EXPECT_EQ(ReadMeter(ReadOptions{}, c.kordel, row.out, c.err), row.status);
        EXPECT_EQ(ReadAll(c.err), row.err);
        EXPECT_EQ(c.kordel.closeCount, 1) << "the port is closed";
        EXPECT_EQ(c.kordel.bytes.size(), 28u) << "the first line's write ended the reading";
        std::fclose(row.out);
    }
}

}  // namespace
}  // namespace tessaro
