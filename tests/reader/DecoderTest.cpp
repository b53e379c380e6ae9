// DecodeReading over a table of frames: real captures from hand-held meters and made-up
// displays for the edge cases (tests/fixtures/meter-frames.tsv). The same table checks the frame
// encoder that tessaro-sim sends with.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/support/FakeWorld.h"
#include "tests/support/FrameFixture.h"

namespace tessaro {
namespace {

using testing::FakeKordel;
using testing::FakePump;
using testing::FakeView;

const std::vector<frames::Row>& Rows() {
    return frames::MeterFrames();
}

struct Reader {
    FakeKordel kordel;
    FakePump pump;
    FakeView view;
    mTessaro reader{kordel, pump, view};
    Reader() { kordel.portOpen = true; }
};

TEST(DecodeReading, EveryFrameOfTheTable) {
    ASSERT_GT(Rows().size(), 80u);
    for (const auto& row : Rows()) {
        Reader r;
        r.kordel.FeedRange(row.values);
        EXPECT_EQ(r.reader.DecodeReading(), row.reading) << row.id << " (line " << row.line << ")";
        EXPECT_EQ(r.reader.FrameBytes[0], 0) << row.id;
        EXPECT_EQ(r.reader.FrameBytes[15], 0) << row.id;
    }
}

TEST(DecodeReading, NoFrameGivesTheEmptyText) {
    Reader silent;
    EXPECT_EQ(silent.reader.DecodeReading(), "");
    EXPECT_EQ(silent.kordel.reads, 11);

    Reader stopped;  // a stop request made inside the decode's own pump stops the read
    stopped.pump.at[1] = [&] { stopped.reader.StopReading(); };
    stopped.kordel.FeedRange(Rows().front().values);
    EXPECT_EQ(stopped.reader.DecodeReading(), "");
    EXPECT_EQ(stopped.kordel.reads, 0);

    Reader ending;  // the program ends during the decode's pump
    ending.pump.at[1] = [&] { ending.pump.ending = true; };
    ending.kordel.FeedRange(Rows().front().values);
    EXPECT_EQ(ending.reader.DecodeReading(), "");
    EXPECT_EQ(ending.kordel.reads, 0);
}

TEST(DecodeReading, ForgetsAStopRequestMadeBeforeItBegins) {
    Reader r;
    r.reader.StopReading();
    r.kordel.FeedRange(Rows().front().values);
    EXPECT_EQ(r.reader.DecodeReading(), Rows().front().reading);
    EXPECT_EQ(r.reader.StopRequested, 0);
}

TEST(SegmentPattern, GathersTheSevenSegmentBits) {
    Reader r;
    struct Case {
        int first, second, pattern;
    };
    // a f e from the first cell (bits 0 1 2), b g c d from the second (bits 0 1 2 3).
    const Case cases[] = {{1, 0, 1},  {0, 1, 2},  {0, 4, 4},     {0, 8, 8}, {4, 0, 16},
                          {2, 0, 32}, {0, 2, 64}, {15, 15, 127}, {8, 0, 0}, {7, 13, 63}};
    for (const auto& c : cases) {
        for (int position : {2, 4, 6, 8}) {
            r.reader.FrameBytes.fill(0);
            r.reader.FrameBytes[position] = static_cast<std::uint8_t>(c.first);
            r.reader.FrameBytes[position + 1] = static_cast<std::uint8_t>(c.second);
            EXPECT_EQ(r.reader.SegmentPattern(position), c.pattern)
                << "cells " << c.first << "," << c.second << " at " << position;
        }
    }
}

TEST(PatternToDigit, OnlyExactPatternsAreDigits) {
    // The table itself is pinned by the real frames of the fixture; here every other pattern
    // must read as 0.
    const auto& digits = frames::kDigitPatterns;
    int matched = 0;
    for (int pattern = 0; pattern < 128; ++pattern) {
        int expected = 0;
        for (int d = 0; d < 10; ++d)
            if (digits[d] == pattern)
                expected = d;
        if (expected != 0 || pattern == 63)
            ++matched;
        EXPECT_EQ(mTessaro::PatternToDigit(pattern), expected) << "pattern " << pattern;
    }
    EXPECT_EQ(matched, 10);
    EXPECT_EQ(mTessaro::PatternToDigit(-1), 0);
    EXPECT_EQ(mTessaro::PatternToDigit(255), 0);
}

TEST(FrameTable, EncodesEveryDisplayAsTheMeterDoes) {
    for (const auto& row : Rows()) {
        if (row.display.lcd == "*")
            continue;
        frames::Frame frame = frames::Encode(row.display);
        for (std::size_t i = 0; i < 14; ++i) {
            int mask = frames::kDefinedBits[i];
            EXPECT_EQ(frame[i] & mask, row.values[i] & mask)
                << row.id << " byte " << i + 1 << " (line " << row.line << ")";
        }
    }
}

TEST(FrameTable, RejectsWhatItCannotEncode) {
    for (const char* lcd : {"", "123", "12345", ".123", "1234.", "1..234", "12a4", "1-234"})
        EXPECT_THROW(frames::Encode({lcd, ""}), std::invalid_argument) << lcd;
    EXPECT_THROW(frames::Encode({"1234", "Volt"}), std::invalid_argument);
    EXPECT_NO_THROW(frames::Encode({"-_0L.8", "km Ohm DC delta"}));
}

TEST(FrameTable, AMalformedRowIsNamed) {
    const std::string header = "id\thex\tlcd\tprefix\tunit\tac_dc_rel\textra\treading\n";
    const std::string good =
        "A1\t17 27 3D 4F 5D 67 7D 87 9D A0 B0 C0 D4 E8\t0.000\t\tV\tDC\tAUTO RS232\t\"0.000 \"\n";
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {header + good + "B2\t17 27 3D 4F 5D 67 7D 87 9D A0 B0 C0 D4 G8\t0.000\t\t\t\t\t\"\"\n",
         ":3 (B2): bad byte \"G8\""},
        {header + "C3\t17 27\t0.000\t\t\t\t\t\"\"\n", ":2 (C3): 14 bytes expected"},
        {header + "D4\t17 27 3D 4F 5D 67 7D 87 9D A0 B0 C0 D4 E8\t0.000\t\t\t\t\"\"\n",
         ":2 (D4): 8 tab-separated fields expected"},
        {header + "E5\t17 27 3D 4F 5D 67 7D 87 9D A0 B0 C0 D4 E8\t0.000\t\t\t\t\t0.000\n",
         ":2 (E5): reading must stand in double quotes"},
        {header + "F6\t17 27 3D 4F 5D 67 7D 87 9D A0 B0 C0 D4 E8\t0.0X0\t\t\t\t\t\"\"\n",
         ":2 (F6): display"},
        {header + "G7\t17 27 3D 4F 5D 67 7D 87 9D A0 B0 C0 D4 E8\t0.000\t\t\t\tAUTOMATIC\t\"\"\n",
         ":2 (G7): unknown display symbol \"AUTOMATIC\""},
        {good, ":1: header"},
    };
    std::string path = ::testing::TempDir() + "/frames-malformed.tsv";
    for (const auto& c : cases) {
        { std::ofstream(path) << c.text; }
        try {
            frames::LoadFrameTable(path);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    std::ofstream(path) << header << good;
    EXPECT_EQ(frames::LoadFrameTable(path).size(), 1u);
    std::remove(path.c_str());
}

TEST(FrameTable, NamesUnitsAndCurrentKind) {
    std::array<std::uint8_t, 16> cells{};
    EXPECT_EQ(frames::UnitText(cells), "");
    cells[1] = 4;   // DC
    cells[13] = 4;  // V
    EXPECT_EQ(frames::UnitText(cells), "V DC");
    cells[1] = 8;  // AC
    cells[13] = 0;
    cells[12] = 4;  // Ohm
    cells[11] = 2;  // M (a prefix: not named)
    EXPECT_EQ(frames::UnitText(cells), "Ohm AC");
    cells[1] = 8 | 2 | 1;  // AUTO and RS232 beside AC: not named
    cells[12] |= 1;        // HOLD
    EXPECT_EQ(frames::UnitText(cells), "Ohm AC");
}

}  // namespace
}  // namespace tessaro
