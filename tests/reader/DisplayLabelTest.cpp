// The label under the big display, over the frames of tests/fixtures/meter-frames.tsv (expected
// from the table's columns: what the display showed, tests/support/LabelColumns.h), frames the
// meter cannot send, readings of other meters, and no frame.
#include <gtest/gtest.h>

#include "reader/DisplayLabel.h"
#include "reader/protocols/Lcd14.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/LabelColumns.h"

namespace tessaro {
namespace {

frames::Cells CellsOf(const frames::Frame& frame) {
    frames::Cells cells{};
    for (std::size_t i = 0; i < 14; ++i)
        cells[i + 1] = frame[i] & 0x0F;
    return cells;
}

TEST(DisplayLabel, EveryFrameOfTheTableShowsItsUnitAndAnnunciators) {
    const protocols::Lcd14 meter;
    int checked = 0;
    for (const auto& row : frames::MeterFrames()) {
        bool timeOut = false;
        frames::Frame frame{};
        for (std::size_t i = 0; i < 14; ++i) {
            timeOut = timeOut || row.values[i] < 0;
            frame[i] = static_cast<std::uint8_t>(row.values[i]);
        }
        // Several prefixes or units: the cases below.
        if (timeOut || !frames::IsPlainFrame(row))
            continue;
        SCOPED_TRACE(row.id + " (line " + std::to_string(row.line) + ")");
        ++checked;
        const std::string unicode = frames::ExpectedLabel(row, false);
        const std::string ascii = frames::ExpectedLabel(row, true);
        const frames::Cells cells = CellsOf(frame);
        EXPECT_EQ(FrameLabel(cells), unicode);
        EXPECT_EQ(FrameLabel(cells, LabelScript::Ascii), ascii);
        if (auto reading = meter.Decode(frame)) {
            EXPECT_EQ(ReadingLabel(reading), unicode);
            EXPECT_EQ(ReadingLabel(reading, LabelScript::Ascii), ascii);
        } else {
            EXPECT_EQ(row.id.rfind("X-", 0), 0u) << "a real frame that lcd14 refuses";
        }
    }
    EXPECT_GT(checked, 80);
}

// The label names the unit of the number in the display (the base unit) and puts the meter's
// own scale after it, never a prefix before the unit.
TEST(DisplayLabel, NamesTheUnitOfTheDisplayedNumberAndTheMetersScaleAfterIt) {
    struct Case {
        frames::Display display;
        const char* unicode;
        const char* ascii;
    };
    const Case cases[] = {
        {{"-1.234", "m V DC AUTO"}, "V DC AUTO (\u22121.234 mV)", "V DC AUTO (-1.234 mV)"},
        {{"12.34", "k Ohm AUTO"}, "\u03A9 AUTO (12.34 k\u03A9)", "Ohm AUTO (12.34 kOhm)"},
        {{"1.234", "u A AC"}, "A AC (1.234 \u00B5A)", "A AC (1.234 uA)"},
        {{"12.34", "n F"}, "F (12.34 nF)", "F (12.34 nF)"},
        {{"50.00", "Hz"}, "Hz", "Hz"},
        {{"1.234", "V AC delta"}, "V AC REL", "V AC REL"},
        {{"_0L._", "M Ohm AUTO"}, "OL \u03A9 AUTO (OL M\u03A9)", "OL Ohm AUTO (OL MOhm)"},
        {{"_0L._", "V DC"}, "OL V DC", "OL V DC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display.lcd + " " + c.display.symbols);
        const frames::Cells cells = CellsOf(frames::Encode(c.display));
        EXPECT_EQ(FrameLabel(cells), c.unicode);
        EXPECT_EQ(FrameLabel(cells, LabelScript::Ascii), c.ascii);
    }
}

// Frames the meter cannot send still show what they light; no frame shows nothing.
TEST(DisplayLabel, AFrameTheMeterCannotSendShowsWhatItLights) {
    struct Case {
        frames::Display display;
        const char* unicode;
        const char* ascii;
    };
    const Case cases[] = {
        {{"1.234", "k M Ohm AUTO"}, "\u03A9 AUTO (kM\u03A9)", "Ohm AUTO (kMOhm)"},
        {{"_0L._", "k M Ohm"}, "OL \u03A9 (kM\u03A9)", "OL Ohm (kMOhm)"},
        {{"1.234", "u n F"}, "F (\u00B5nF)", "F (unF)"},
        {{"1.234", "m V A DC"}, "A V DC (mA)", "A V DC (mA)"},
        {{"1.23.4", "m V DC HOLD"}, "V DC HOLD (mV)", "V DC HOLD (mV)"},
        {{"1.234", "k m"}, "(km)", "(km)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display.lcd + " " + c.display.symbols);
        const frames::Cells cells = CellsOf(frames::Encode(c.display));
        EXPECT_FALSE(protocols::Lcd14::DecodeCells(cells).has_value());
        EXPECT_EQ(FrameLabel(cells), c.unicode);
        EXPECT_EQ(FrameLabel(cells, LabelScript::Ascii), c.ascii);
    }
    EXPECT_EQ(FrameLabel(std::nullopt), "");
    EXPECT_EQ(ReadingLabel(std::nullopt), "");
}

TEST(DisplayLabel, ReadingsOfOtherMeters) {
    using protocols::Annunciator;
    using protocols::Prefix;
    using protocols::ReadingState;
    using protocols::Unit;
    struct Case {
        protocols::Reading reading;
        const char* unicode;
        const char* ascii;
    };
    const Case cases[] = {
        {{ReadingState::Value, 21.5, "21.5", Unit::Celsius, Prefix::None, {}}, "\u00B0C", "degC"},
        {{ReadingState::Overload, 0, "UL", Unit::Ohm, Prefix::Mega, {Annunciator::Manual}},
         "UL \u03A9 MANU (UL M\u03A9)",
         "UL Ohm MANU (UL MOhm)"},
        {{ReadingState::Blank, 0, "", Unit::None, Prefix::None, {Annunciator::LowBattery}},
         "LOWBAT",
         "LOWBAT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadingLabel(c.reading), c.unicode);
        EXPECT_EQ(ReadingLabel(c.reading, LabelScript::Ascii), c.ascii);
    }
}

}  // namespace
}  // namespace tessaro
