// The meter's 14-byte display frame: which bit of which byte lights which digit segment, sign,
// decimal point, prefix, unit and annunciator. Defined here once; the decoder (FrameReader),
// the meter protocol lcd14, tessaro-sim's encoder, the test fixtures and tessaro-cli's unit
// text all read these tables.
//
// Byte n (1..14) carries n in its high nibble and four display bits in its low nibble:
//   1: AC (bit 3), DC (2), AUTO (1), RS232 (0)
//   2, 4, 6, 8: the point before a digit (byte 2: the minus sign) in bit 3, segments e, f, a
//      in bits 2, 1, 0
//   3, 5, 7, 9: segments d, c, g, b in bits 3, 2, 1, 0
//  10: u (3), n (2), k (1), diode (0)
//  11: m (3), % (2), M (1), beep (0)
//  12: F (3), Ohm (2), delta (1), HOLD (0)
//  13: A (3), V (2), Hz (1), low battery (0)
//  14: the meter maker's bits (not interpreted)
// Digit k (0..3) uses bytes 2 + 2k and 3 + 2k. The reading text of the decoder uses the
// digits, the sign, the points and the five prefixes; the other symbols are the annunciators
// beside them (FS9721 layout: Voltcraft VC-820/840, UNI-T UT60 and others).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "reader/protocols/Reading.h"

namespace tessaro::frames {

using Frame = std::array<std::uint8_t, 14>;
// The low nibbles of a frame as the reader keeps them: cells 1..14 for bytes 1..14, cells 0
// and 15 stay 0.
using Cells = std::array<std::uint8_t, 16>;

// The segment pattern of each digit 0..9 (bit 0 = a ... bit 6 = g).
inline constexpr int kDigitPatterns[10] = {63, 6, 91, 79, 102, 109, 125, 7, 127, 111};
// The L of an overload display: segments d, e, f.
inline constexpr int kOverloadPattern = 8 | 16 | 32;

// Where segment a..g of a digit lies: in the digit's first (0) or second (1) byte, and the bit.
struct SegmentBit {
    int byte;
    int bit;
};
inline constexpr SegmentBit kSegmentBits[7] = {
    {0, 0},  // a
    {1, 0},  // b
    {1, 2},  // c
    {1, 3},  // d
    {0, 2},  // e
    {0, 1},  // f
    {1, 1},  // g
};

// The first byte (1..14) of digit 0..3; its bit 3 is the point before it (the sign for digit 0).
constexpr int DigitByte(int digit) {
    return 2 + 2 * digit;
}
inline constexpr int kPointBit = 3;

// Byte (1..14) and bit of every symbol outside the digits.
struct Symbol {
    std::string_view name;
    int byte;
    int bit;
};
// In frame order: byte by byte, bit 3 first.
inline constexpr Symbol kSymbols[] = {
    {"AC", 1, 3},    {"DC", 1, 2},    {"AUTO", 1, 1},   {"RS232", 1, 0}, {"u", 10, 3},
    {"n", 10, 2},    {"k", 10, 1},    {"diode", 10, 0}, {"m", 11, 3},    {"%", 11, 2},
    {"M", 11, 1},    {"beep", 11, 0}, {"F", 12, 3},     {"Ohm", 12, 2},  {"d", 12, 1},
    {"HOLD", 12, 0}, {"A", 13, 3},    {"V", 13, 2},     {"Hz", 13, 1},   {"lowbat", 13, 0},
};
// The symbol of a name ("delta" is "d"); nullptr for a name the frame has no bit for.
const Symbol* FindSymbol(std::string_view name);

// The unit prefixes in the order the decoder applies them; the factor of each is
// protocols::PrefixFactor's (k 1000, n 1E-9, u 1E-6, M 1000000, m 0.001).
struct ScaledPrefix {
    std::string_view name;
    protocols::Prefix prefix;
};
inline constexpr ScaledPrefix kPrefixes[] = {
    {"k", protocols::Prefix::Kilo},  {"n", protocols::Prefix::Nano},
    {"u", protocols::Prefix::Micro}, {"M", protocols::Prefix::Mega},
    {"m", protocols::Prefix::Milli},
};

// Whether the symbol `name` is lit in the cells.
bool IsLit(const Cells& cells, std::string_view name);

// The segment pattern of the digit whose first byte is `position` (cells outside 0..15 count
// as 0).
int SegmentPattern(const Cells& cells, int position);

// What the meter shows.
//   lcd:    an optional leading "-" (the minus sign), then four digit characters with a "."
//           wherever a decimal point is lit between two of them. Digit characters: 0-9,
//           "_" a blank digit, "L" the L of an overload display.
//   symbols: prefixes, units and annunciators, separated by blanks; a prefix word may hold
//           several letters ("km"). Names: AC DC AUTO RS232 u n k diode m % M beep F Ohm d
//           (also "delta") HOLD A V Hz lowbat.
struct Display {
    std::string lcd;
    std::string symbols;
};

// The frame for a display; throws std::invalid_argument naming the part it cannot encode.
Frame Encode(const Display& display);

// For each byte the bits the frame format defines (its position, the digits and every symbol
// of kSymbols); the others are not interpreted.
extern const Frame kDefinedBits;

// The unit and AC/DC annunciators lit in the cells, in display order, separated by blanks:
// "V DC", "Ohm", "" when none.
std::string UnitText(const Cells& cells);

}  // namespace tessaro::frames
