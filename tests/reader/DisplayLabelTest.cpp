// The label under the big display, over the frames of tests/fixtures/meter-frames.tsv (expected
// from the table's columns: what the display showed), frames the meter cannot send, readings of
// other meters, and no frame.
#include <gtest/gtest.h>

#include <sstream>

#include "reader/DisplayLabel.h"
#include "reader/protocols/Lcd14.h"
#include "tests/support/FrameFixture.h"

namespace tessaro {
namespace {

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The label of a row, from its columns, in the Unicode and in the Ascii script.
struct Expected {
    std::string unicode, ascii;
};
Expected FromColumns(const frames::Row& row) {
    // The words of the ac_dc_rel and extra columns, in the label's order.
    const std::pair<const char*, const char*> kWords[] = {
        {"AC", "AC"},     {"DC", "DC"},       {"AUTO", "AUTO"}, {"HOLD", "HOLD"},
        {"delta", "REL"}, {"diode", "DIODE"}, {"beep", "BEEP"}, {"lowbat", "LOWBAT"},
    };
    std::string lit = " " + row.acDcRel + " " + row.extra + " ";
    std::string unicodeUnit = row.prefix == "u" ? "\u00B5" : row.prefix;
    unicodeUnit += row.unit == "Ohm" ? "\u03A9" : row.unit;
    Expected e;
    for (std::string* label : {&e.unicode, &e.ascii}) {
        std::vector<std::string> words;
        if (row.display.lcd.find('L') != std::string::npos)
            words.push_back("OL");
        std::string unit = label == &e.unicode ? unicodeUnit : row.prefix + row.unit;
        if (!unit.empty())
            words.push_back(unit);
        for (const auto& [symbol, word] : kWords)
            if (lit.find(" " + std::string(symbol) + " ") != std::string::npos ||
                (std::string(symbol) == "delta" && lit.find(" d ") != std::string::npos))
                words.push_back(word);
        for (const auto& w : words)
            *label += (label->empty() ? "" : " ") + w;
    }
    return e;
}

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
        if (timeOut || row.prefix.size() > 1 || Words(row.unit).size() > 1)
            continue;
        SCOPED_TRACE(row.id + " (line " + std::to_string(row.line) + ")");
        ++checked;
        const Expected expected = FromColumns(row);
        const frames::Cells cells = CellsOf(frame);
        EXPECT_EQ(FrameLabel(cells), expected.unicode);
        EXPECT_EQ(FrameLabel(cells, LabelScript::Ascii), expected.ascii);
        if (auto reading = meter.Decode(frame)) {
            EXPECT_EQ(ReadingLabel(reading), expected.unicode);
            EXPECT_EQ(ReadingLabel(reading, LabelScript::Ascii), expected.ascii);
        } else {
            EXPECT_EQ(row.id.rfind("X-", 0), 0u) << "a real frame that lcd14 refuses";
        }
    }
    EXPECT_GT(checked, 80);
}

// Frames the meter cannot send still show what they light; no frame shows nothing.
TEST(DisplayLabel, AFrameTheMeterCannotSendShowsWhatItLights) {
    struct Case {
        frames::Display display;
        const char* unicode;
        const char* ascii;
    };
    const Case cases[] = {
        {{"1.234", "k M Ohm AUTO"}, "kM\u03A9 AUTO", "kMOhm AUTO"},
        {{"_0L._", "k M Ohm"}, "OL kM\u03A9", "OL kMOhm"},
        {{"1.234", "u n F"}, "\u00B5nF", "unF"},
        {{"1.234", "m V A DC"}, "mA V DC", "mA V DC"},
        {{"1.23.4", "m V DC HOLD"}, "mV DC HOLD", "mV DC HOLD"},
        {{"1.234", "k m"}, "km", "km"},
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
         "UL M\u03A9 MANU",
         "UL MOhm MANU"},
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
