// The meter's 14-byte display frame as a table of symbols: which bit of which byte lights which
// digit segment, sign, decimal point, prefix, unit and annunciator. tessaro-sim encodes its
// displays with it, and the decoder tests read their fixture of frames through it, so the two
// cannot drift apart.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::frames {

using Frame = std::array<std::uint8_t, 14>;

// What the meter shows.
//   lcd:    an optional leading "-" (the minus sign), then four digit characters with a "."
//           wherever a decimal point is lit between two of them. Digit characters: 0-9,
//           "_" a blank digit, "L" the L of an overload display.
//   symbols: prefixes, units and annunciators, separated by blanks; a prefix word may hold
//           several letters ("km"). Names: AC DC u n k m % M F Ohm d (also "delta") A V Hz.
struct Display {
    std::string lcd;
    std::string symbols;
};

// The frame for a display; throws std::invalid_argument naming the part it cannot encode.
Frame Encode(const Display& display);

// For each byte the bits the frame format defines; the others are not interpreted.
extern const Frame kDefinedBits;

// The unit and AC/DC annunciators lit in the frame nibbles (cells 1..14 as mTessaro keeps
// them), in display order, separated by blanks: "V DC", "Ohm", "" when none.
std::string UnitText(const std::array<std::uint8_t, 16>& cells);

// One row of a frame fixture file (tab-separated, header line first, "#" comments):
//   id  hex  lcd  prefix  unit  ac_dc_rel  reading
// hex: 14 tokens, each two hex digits or "--" for a read time-out (-1). lcd "*" marks bytes
// that are no display (the encoding check skips them). reading: the expected reading text in
// double quotes.
struct Row {
    int line = 0;
    std::string id;
    std::vector<int> values;  // 0..255, or -1 for a time-out
    Display display;          // symbols = prefix, unit and ac_dc_rel joined
    std::string reading;
};

// Reads a fixture file; throws std::runtime_error naming the line and id of a malformed row.
std::vector<Row> LoadFrameTable(const std::string& path);

}  // namespace tessaro::frames
