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
// digit shows the L, the prefix and unit, then the annunciators lit in the label's order.
inline std::string ExpectedLabel(const Row& row, bool ascii) {
    const std::pair<const char*, const char*> kWords[] = {
        {"AC", "AC"},     {"DC", "DC"},       {"AUTO", "AUTO"}, {"HOLD", "HOLD"},
        {"delta", "REL"}, {"diode", "DIODE"}, {"beep", "BEEP"}, {"lowbat", "LOWBAT"},
    };
    const std::string lit = " " + row.acDcRel + " " + row.extra + " ";
    std::vector<std::string> words;
    if (row.display.lcd.find('L') != std::string::npos)
        words.push_back("OL");
    std::string unit = ascii ? row.prefix : row.prefix == "u" ? "\u00B5" : row.prefix;
    unit += !ascii && row.unit == "Ohm" ? "\u03A9" : row.unit;
    if (!unit.empty())
        words.push_back(unit);
    for (const auto& [symbol, word] : kWords) {
        if (lit.find(" " + std::string(symbol) + " ") != std::string::npos ||
            (std::string(symbol) == "delta" && lit.find(" d ") != std::string::npos))
            words.push_back(word);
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
