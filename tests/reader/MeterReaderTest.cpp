// The reader with the other meters chosen, fed scripted bytes: each meter's frames become the
// reading text and unit words, ReadFrame's rules hold (pumps, time-outs, the no-frame limit,
// stops), and a polled meter is asked before each answer and again when it does not answer.
#include "reader/FrameReader.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "reader/protocols/Registry.h"
#include "tests/support/FakeWorld.h"

namespace tessaro {
namespace {

using protocols::Annunciator;
using protocols::MakeReading;
using protocols::Prefix;
using protocols::Reading;
using protocols::ReadingState;
using protocols::Unit;

constexpr int T = -1;  // a read time-out

struct Reader {
    testing::FakeKordel kordel;
    testing::FakePump pump;
    testing::FakeView view;
    mTessaro reader{kordel, pump, view};
    explicit Reader(const char* meter) {
        kordel.portOpen = true;
        EXPECT_TRUE(reader.Choose(meter));
    }
    std::vector<std::uint8_t> Frame(const Reading& r) const { return reader.Meter()->Encode(r); }
};

Reading Value(const char* text, Unit unit, Prefix prefix, protocols::Annunciators a = {}) {
    return MakeReading(ReadingState::Value, text, unit, prefix, a);
}

TEST(MeterReader, EachMetersFramesGiveTheReadingTextAndUnits) {
    struct Row {
        const char* meter;
        Reading reading;
        const char* text;   // the reading text
        const char* units;  // tessaro-cli's unit words
    };
    const Row rows[] = {
        {"fs9922", Value("-1.234", Unit::Volt, Prefix::Milli, {Annunciator::DC}), "-.001234",
         "V DC"},
        {"fs9922", Value("0025", Unit::Celsius, Prefix::None), " 25", "degC"},
        {"es519xx-19200", Value("12.345", Unit::Ohm, Prefix::Kilo, {Annunciator::Auto}), " 12345",
         "Ohm"},
        {"es519xx-2400", Value("00.042", Unit::Farad, Prefix::Nano), " 4.2E-11", "F"},
        {"ascii-d", Value("0.050", Unit::Hertz, Prefix::Kilo), " 50", "Hz"},
        {"ascii-d-600", Value("-01.39", Unit::Volt, Prefix::None, {Annunciator::DC}), "-1.39",
         "V DC"},
        {"ut71x", Value("0.0053", Unit::Volt, Prefix::None, {Annunciator::AC, Annunciator::DC}),
         " .0053", "V AC DC"},
        // No value: an overload reads as its word, a display without a number as BLANK.
        {"ut71x", MakeReading(ReadingState::Overload, "OL", Unit::Ohm, Prefix::Mega, {}), "OL",
         "Ohm"},
        {"ascii-d", MakeReading(ReadingState::Blank, "", Unit::None, Prefix::None, {}), "BLANK",
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.meter + std::string(" ") + row.text);
        Reader r(row.meter);
        // A quiet line before the frame, as between two frames of a meter.
        r.kordel.Feed({T});
        r.kordel.FeedRange(r.Frame(row.reading));
        EXPECT_EQ(r.reader.DecodeReading(), row.text);
        EXPECT_EQ(UnitText(r.reader.LastReading), row.units);
        EXPECT_EQ(r.reader.GoodFrames, 1);
        EXPECT_FALSE(r.reader.NoValidFrame);
        EXPECT_EQ(r.pump.pumps, r.kordel.reads + 1);  // every byte, and the decode
    }
}

TEST(MeterReader, EndsAsReadFrameDoes) {
    Reader silent("fs9922");
    EXPECT_EQ(silent.reader.ReadFrame(), "ERROR");
    EXPECT_EQ(silent.kordel.reads, 11);
    EXPECT_FALSE(silent.reader.NoValidFrame);
    EXPECT_EQ(silent.view.Text("txtLink"), "FFFF");

    // Another meter's frames, back to back with short pauses: bytes, never a frame.
    Reader wrong("es519xx-19200");
    auto lcd14 = protocols::MakeProtocol("lcd14");
    const auto frame = lcd14->Encode(Value("1.234", Unit::Volt, Prefix::None, {Annunciator::DC}));
    wrong.kordel.whenEmpty = [&, i = std::size_t{0}]() mutable {
        const int v = i % 15 == 14 ? T : frame[i % 15];
        ++i;
        return v;
    };
    EXPECT_EQ(wrong.reader.DecodeReading(), "");
    EXPECT_TRUE(wrong.reader.NoValidFrame);
    EXPECT_EQ(wrong.reader.GoodFrames, 0);
    // 11 time-outs' worth of line time at 19200 7O1: 14 bytes and a time-out cost 108 ms.
    EXPECT_LE(wrong.kordel.reads, 11 * 15);

    Reader stopped("fs9922");
    stopped.kordel.FeedRange(stopped.Frame(Value("0.567", Unit::Volt, Prefix::None)));
    stopped.pump.at[4] = [&] { stopped.reader.StopReading(); };
    EXPECT_EQ(stopped.reader.ReadFrame(), "STOP");  // at the byte after the request
    EXPECT_EQ(stopped.kordel.reads, 4);
    stopped.pump.ending = true;
    EXPECT_EQ(stopped.reader.DecodeReading(), "");
    EXPECT_EQ(stopped.kordel.reads, 4);
}

TEST(MeterReader, AsksAPolledMeterBeforeEachAnswerAndAgainWhenItStaysSilent) {
    Reader r("ascii-d");
    const auto answer = r.Frame(Value("-1.234", Unit::Volt, Prefix::None, {Annunciator::DC}));
    r.kordel.onSend = [&](const std::string& text) {
        EXPECT_EQ(text, "D");
        r.kordel.FeedRange(answer);
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.reader.DecodeReading(), "-1.234") << i;
    ASSERT_EQ(r.kordel.sent.size(), 3u);
    EXPECT_EQ(r.kordel.sent[0].afterReads, 0);  // asked before the first READBYTE
    // The next request waits out 500 ms after the last: 14 characters of 8.3 ms, then time-outs.
    EXPECT_EQ(r.kordel.sent[1].afterReads, 14 + 4);
    EXPECT_EQ(r.kordel.sent[2].afterReads, 2 * (14 + 4));

    // An answer cut short is over once the line goes quiet: asked again after the interval,
    // so the reading still comes within the pass.
    Reader cut("ascii-d");
    cut.kordel.onSend = [&](const std::string&) {
        if (cut.kordel.sent.size() == 1)
            cut.kordel.FeedRange(std::vector<std::uint8_t>(answer.begin(), answer.begin() + 5));
        else
            cut.kordel.FeedRange(answer);
    };
    EXPECT_EQ(cut.reader.DecodeReading(), "-1.234");
    ASSERT_EQ(cut.kordel.sent.size(), 2u);
    EXPECT_EQ(cut.kordel.sent[1].afterReads, 5 + 5);

    Reader mute("ascii-d");
    EXPECT_EQ(mute.reader.DecodeReading(), "");
    EXPECT_FALSE(mute.reader.NoValidFrame);
    ASSERT_EQ(mute.kordel.sent.size(), 2u);
    EXPECT_EQ(mute.kordel.sent[1].afterReads, 10);  // unanswered for a second: asked again
    EXPECT_EQ(mute.kordel.reads, 11);
}

// A USB HID cable hands a 7-bit character over with its parity bit in bit 7.
TEST(MeterReader, TakesTheParityBitInByteWhereTheSourceHandsItOver) {
    Reader r("es519xx-19200");
    auto frame = r.Frame(Value("1.2345", Unit::Volt, Prefix::None, {Annunciator::DC}));
    for (auto& b : frame)
        b = static_cast<std::uint8_t>(std::popcount(unsigned{b}) % 2 == 0 ? b | 0x80 : b);  // odd
    r.kordel.Feed({T});
    r.kordel.FeedRange(frame);
    EXPECT_EQ(r.reader.DecodeReading(), "");  // bit 7 set: not a 7-bit character
    r.reader.SetParityInByte(true);
    r.kordel.Feed({T});
    r.kordel.FeedRange(frame);
    EXPECT_EQ(r.reader.DecodeReading(), " 1.2345");
}

TEST(MeterReader, KnowsOnlyTheRegistrysMeters) {
    testing::FakeKordel kordel;
    testing::FakePump pump;
    testing::FakeView view;
    mTessaro reader(kordel, pump, view);
    EXPECT_EQ(reader.Meter()->Name(), "lcd14");  // today's meter until another is chosen
    EXPECT_FALSE(reader.Choose("vc820"));
    EXPECT_EQ(reader.Meter()->Name(), "lcd14");
    EXPECT_TRUE(reader.Choose("ascii-d-1200"));
    EXPECT_EQ(reader.Meter()->Name(), "ascii-d");
}

}  // namespace
}  // namespace tessaro
