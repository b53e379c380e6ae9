// What a row of the frame fixture table (FrameFixture.h) says the meter showed, as the texts
// the program shows for it: the window's unit and mode label and tessaro-cli read's unit words,
// made from the row's columns alone, so that the tests compare the program against the table
// and not against itself.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/FrameFixture.h"

namespace tessaro::frames {

inline std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// A whole frame (no time-out inside) that lights at most one prefix and one unit: one the
// meter can send, or a made-up display of the same kind.
inline bool IsPlainFrame(const Row& row) {
    return std::find(row.values.begin(), row.values.end(), -1) == row.values.end() &&
           row.prefix.size() <= 1 && Words(row.unit).size() <= 1;
}

// The label under the display (FrameLabel) of a plain frame, from the row's columns: OL when a
// digit shows the L, the unit without prefix, the annunciators lit in the label's order, then,
// when a prefix is lit, the meter's own digits and scale in parentheses.
inline std::string ExpectedLabel(const Row& row, bool ascii) {
    const std::pair<const char*, const char*> kWords[] = {
        {"AC", "AC"},     {"DC", "DC"},       {"AUTO", "AUTO"}, {"HOLD", "HOLD"},
        {"delta", "REL"}, {"diode", "DIODE"}, {"beep", "BEEP"}, {"lowbat", "LOWBAT"},
    };
    const std::string lit = " " + row.acDcRel + " " + row.extra + " ";
    const bool overload = row.display.lcd.find('L') != std::string::npos;
    const std::string unit = !ascii && row.unit == "Ohm" ? "\u03A9" : row.unit;
    std::vector<std::string> words;
    if (overload)
        words.push_back("OL");
    if (!unit.empty())
        words.push_back(unit);
    for (const auto& [symbol, word] : kWords) {
        if (lit.find(" " + std::string(symbol) + " ") != std::string::npos ||
            (std::string(symbol) == "delta" && lit.find(" d ") != std::string::npos))
            words.push_back(word);
    }
    if (!row.prefix.empty()) {
        // The meter's digits; a display with several points is no number: the scale alone.
        std::string shown = overload ? "OL" : row.display.lcd;
        if (std::count(shown.begin(), shown.end(), '.') > 1)
            shown.clear();
        if (!ascii && !shown.empty() && shown[0] == '-')
            shown = "\u2212" + shown.substr(1);
        if (!shown.empty())
            shown += ' ';
        const std::string prefix = !ascii && row.prefix == "u" ? "\u00B5" : row.prefix;
        words.push_back("(" + shown + prefix + unit + ")");
    }
    std::string label;
    for (const auto& w : words)
        label += (label.empty() ? "" : " ") + w;
    return label;
}

// tessaro-cli read's words after the display text of a plain frame: its unit (the display
// text is in the base unit: no prefix), then AC and DC as lit.
inline std::string ExpectedUnitWords(const Row& row) {
    std::string words = row.unit;
    for (const char* a : {"AC", "DC"}) {
        if ((" " + row.acDcRel + " ").find(" " + std::string(a) + " ") != std::string::npos)
            words += (words.empty() ? "" : " ") + std::string(a);
    }
    return words;
}

}  // namespace tessaro::frames
