// lcd14 decoder, on the frame format of reader/FrameFormat.h (the segment table, the digit
// patterns, the point bit and the symbol bits).
//
// Sources: the frame table of this program's own meter format; the sigrok wiki page
// "Multimeter ICs", section "Fortune Semiconductor FS9721_LP3/FS9721B" (the same frame: AUTO
// and RS232 in byte 1, diode, beep, hold, low battery in bit 0 of bytes 10 to 13).
#include "reader/protocols/Lcd14.h"

#include <string>
#include <string_view>

#include "reader/protocols/Framing.h"
#include "reader/protocols/Lcd14Symbols.h"

namespace tessaro::protocols {
namespace {

// The figure a digit's segments show: '0'..'9', ' ' for a blank digit, 'L'; 0 for none.
char Figure(int pattern) {
    for (int d = 0; d < 10; ++d)
        if (frames::kDigitPatterns[d] == pattern)
            return static_cast<char>('0' + d);
    if (pattern == 0)
        return ' ';
    if (pattern == frames::kOverloadPattern)
        return 'L';
    return 0;
}

// The sign (digit 0) or the point before a digit.
bool PointLit(const frames::Cells& cells, int digit) {
    return (cells[static_cast<std::size_t>(frames::DigitByte(digit))] >> frames::kPointBit & 1) !=
           0;
}

}  // namespace

Lcd14::Lcd14()
    : Protocol("lcd14",
               "14-byte LCD-segment frame at 2400 8N1, position in every high nibble (today's "
               "meter; FS9721: Voltcraft VC-820/840, UNI-T UT60)",
               SerialSettings{2400, 'N', 8, 1}, std::make_unique<PositionNibbleFramer>()) {}

Lcd14::Symbols Lcd14::LitSymbols(const frames::Cells& cells) {
    Symbols lit;
    for (const frames::Symbol& symbol : frames::kSymbols) {
        if ((cells[static_cast<std::size_t>(symbol.byte)] >> symbol.bit & 1) == 0)
            continue;
        for (const auto& p : lcd14::kPrefixSymbols)
            if (p.name == symbol.name)
                lit.prefixes.push_back(p.prefix);
        for (const auto& u : lcd14::kUnitSymbols)
            if (u.name == symbol.name)
                lit.units.push_back(u.unit);
        for (const auto& a : lcd14::kAnnunciatorSymbols)
            if (a.name == symbol.name)
                lit.annunciators.Set(a.annunciator);
    }
    for (int digit = 0; digit < 4; ++digit)
        if (frames::SegmentPattern(cells, frames::DigitByte(digit)) == frames::kOverloadPattern)
            lit.overload = true;
    return lit;
}

std::optional<frames::Cells> Lcd14::DisplayCells(std::span<const std::uint8_t> f) const {
    if (f.size() != 14)
        return std::nullopt;
    frames::Cells cells{};
    for (std::size_t i = 0; i < 14; ++i) {
        if ((f[i] >> 4) != static_cast<int>(i) + 1)
            return std::nullopt;
        cells[i + 1] = f[i] & 0x0F;
    }
    return cells;
}

std::optional<Reading> Lcd14::Decode(std::span<const std::uint8_t> f) const {
    auto cells = DisplayCells(f);
    if (!cells)
        return std::nullopt;
    return DecodeCells(*cells);
}

std::optional<Reading> Lcd14::DecodeCells(const frames::Cells& cells) {
    std::string shown;  // figures, ' ' blank, 'L', with the points
    for (int digit = 0; digit < 4; ++digit) {
        if (digit > 0 && PointLit(cells, digit))
            shown += '.';
        char c = Figure(frames::SegmentPattern(cells, frames::DigitByte(digit)));
        if (c == 0)
            return std::nullopt;  // no figure: a damaged frame or another meter's
        shown += c;
    }

    Symbols lit = LitSymbols(cells);
    if (lit.prefixes.size() > 1 || lit.units.size() > 1)
        return std::nullopt;
    Prefix prefix = lit.prefixes.empty() ? Prefix::None : lit.prefixes.front();
    Unit unit = lit.units.empty() ? Unit::None : lit.units.front();
    const Annunciators& a = lit.annunciators;

    if (lit.overload)
        return MakeReading(ReadingState::Overload, "OL", unit, prefix, a);
    // Blanks may stand only before the number (a leading digit left dark).
    std::string text = PointLit(cells, 0) ? "-" : "";
    bool started = false;
    bool digits = false;
    int points = 0;
    for (char c : shown) {
        if (c == ' ') {
            if (started)
                return std::nullopt;
            continue;
        }
        if (c == '.') {
            ++points;
            if (!digits)
                text += '0';  // a point after dark digits: " .5" reads 0.5
        } else {
            digits = true;
        }
        started = true;
        text += c;
    }
    if (!digits)
        return MakeReading(ReadingState::Blank, "", unit, prefix, a);
    if (points > 1 || text.back() == '.')
        return std::nullopt;
    return MakeReading(ReadingState::Value, text, unit, prefix, a);
}

}  // namespace tessaro::protocols
