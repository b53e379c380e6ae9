// tessaro-cli read's loop in-process: the window's form over every captured frame, with the
// console's printer on its live loop. What the console prints is what the window shows.
#include "app/ReadMeter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FakeWorld.h"
#include "tests/support/FrameFixture.h"

namespace tessaro {
namespace {

std::string ReadAll(std::FILE* f) {
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;)
        text.push_back(static_cast<char>(c));
    return text;
}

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
    const std::vector<int> unread = frames::MeterFrame("PF-12").values;
    w.kordel.FeedRange(unread);
    const long count = static_cast<long>(rows.size()) + 1;
    TwoPrinters printers(w, count);

    w.form.cmdConnect_Click();

    const auto plain = Lines(ReadAll(printers.plainOut));
    const auto tsv = Lines(ReadAll(printers.tsvOut));
    ASSERT_EQ(tsv.size(), rows.size() + 1);
    ASSERT_EQ(plain.size(), tsv.size());
    ASSERT_EQ(printers.shown.size(), tsv.size());
    for (std::size_t i = 0; i < tsv.size(); ++i) {
        const std::string id = i < rows.size() ? rows[i].id : "silence";
        const auto fields = Fields(tsv[i]);
        ASSERT_EQ(fields.size(), 3u) << id << ": " << tsv[i];
        EXPECT_EQ(fields[0], i < rows.size() ? rows[i].reading : "") << id;
        EXPECT_EQ(fields[2], printers.shown[i]) << id << ": the display text is the window's";
        if (i < rows.size()) {
            EXPECT_EQ(plain[i].substr(0, plain[i].find(' ')), printers.shown[i]) << id;
        }
    }
    EXPECT_EQ(plain.back(), "DISCONNECTED");
    EXPECT_EQ(tsv.back(), "\t .5\t.5");
    // A few lines in full: the unit and AC/DC annunciators follow the window's display text.
    auto lineOf = [&](const std::string& id) {
        for (std::size_t i = 0; i < rows.size(); ++i)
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

TEST(ReadMeter, APortThatCannotBeOpenedEndsAtOnce) {
    Console c;
    c.kordel.openResult = 0;
    ReadOptions options;
    options.count = 1;
    EXPECT_EQ(ReadMeter(options, c.kordel, c.out, c.err), 1);
    EXPECT_EQ(ReadAll(c.out), "");
    EXPECT_EQ(ReadAll(c.err), "Could not open COM port!\n");
    EXPECT_EQ(c.kordel.reads, 0) << "no loop on the closed port";
}

}  // namespace
}  // namespace tessaro
