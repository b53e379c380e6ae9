// lcd14 decoder.
//
// Sources: the frame table of this program's own meter format (the bit of every byte, the
// segment letters and the digit patterns, as in mTessaro and tools/frames/FrameTable); the
// sigrok wiki page "Multimeter ICs", section "Fortune Semiconductor FS9721_LP3/FS9721B" (the
// same frame: AUTO and RS232 in byte 1, diode, beep, hold, low battery).
//
//  byte  1  1h | bit3 AC, bit2 DC, bit1 AUTO, bit0 RS232
//  byte  2  2h | bit3 minus, digit 1 e f a          byte 3  3h | digit 1 d c g b
//  byte  4  4h | bit3 point 1-2, digit 2 e f a      byte 5  5h | digit 2 d c g b
//  byte  6  6h | bit3 point 2-3, digit 3 e f a      byte 7  7h | digit 3 d c g b
//  byte  8  8h | bit3 point 3-4, digit 4 e f a      byte 9  9h | digit 4 d c g b
//  byte 10  Ah | bit3 µ, bit2 n, bit1 k, bit0 diode
//  byte 11  Bh | bit3 m, bit2 %, bit1 M, bit0 beep
//  byte 12  Ch | bit3 F, bit2 Ω, bit1 REL (delta), bit0 HOLD
//  byte 13  Dh | bit3 A, bit2 V, bit1 Hz, bit0 low battery
//  byte 14  Eh | meter maker's bits (not decoded)
#include "reader/protocols/Lcd14.h"

#include <string>

#include "reader/protocols/Framing.h"

namespace tessaro::protocols {
namespace {

// Segment pattern (bit 0 = a ... bit 6 = g) of each digit, the blank and the L.
constexpr int kDigitPatterns[10] = {63, 6, 91, 79, 102, 109, 125, 7, 127, 111};
constexpr int kBlank = 0;
constexpr int kLetterL = 8 | 16 | 32;  // d e f

int SegmentPattern(std::span<const std::uint8_t> f, int firstByte) {
    int p = f[firstByte - 1] & 0x0F, q = f[firstByte] & 0x0F;
    return (p & 1) | (q & 1) << 1 | (q >> 2 & 1) << 2 | (q >> 3 & 1) << 3 | (p >> 2 & 1) << 4 |
           (p >> 1 & 1) << 5 | (q >> 1 & 1) << 6;
}

bool Bit(std::span<const std::uint8_t> f, int byte, int bit) {
    return (f[byte - 1] >> bit & 1) != 0;
}

}  // namespace

Lcd14::Lcd14()
    : Protocol("lcd14",
               "14-byte LCD-segment frame at 2400 8N1, position in every high nibble (today's "
               "meter; FS9721: Voltcraft VC-820/840, UNI-T UT60)",
               SerialSettings{2400, 'N', 8, 1}, std::make_unique<PositionNibbleFramer>()) {}

std::optional<Reading> Lcd14::Decode(std::span<const std::uint8_t> f) const {
    if (f.size() != 14)
        return std::nullopt;
    for (int i = 0; i < 14; ++i)
        if ((f[i] >> 4) != i + 1)
            return std::nullopt;

    std::string shown;  // digits, ' ' blank, 'L', with the points
    bool overload = false;
    for (int digit = 0; digit < 4; ++digit) {
        int first = 2 + 2 * digit;
        if (digit > 0 && Bit(f, first, 3))
            shown += '.';
        int pattern = SegmentPattern(f, first);
        char c = 0;
        for (int d = 0; d < 10; ++d)
            if (kDigitPatterns[d] == pattern)
                c = static_cast<char>('0' + d);
        if (pattern == kBlank)
            c = ' ';
        if (pattern == kLetterL) {
            c = 'L';
            overload = true;
        }
        if (c == 0)
            return std::nullopt;  // no digit: a damaged frame or another meter's
        shown += c;
    }

    Prefix prefix = Prefix::None;
    int prefixes = 0;
    const std::pair<int, int> prefixBits[] = {{10, 3}, {10, 2}, {10, 1}, {11, 3}, {11, 1}};
    const Prefix prefixOf[] = {Prefix::Micro, Prefix::Nano, Prefix::Kilo, Prefix::Milli,
                               Prefix::Mega};
    for (int i = 0; i < 5; ++i) {
        if (Bit(f, prefixBits[i].first, prefixBits[i].second)) {
            prefix = prefixOf[i];
            ++prefixes;
        }
    }
    Unit unit = Unit::None;
    int units = 0;
    const std::pair<int, int> unitBits[] = {{12, 3}, {12, 2}, {13, 3}, {13, 2}, {13, 1}, {11, 2}};
    const Unit unitOf[] = {Unit::Farad, Unit::Ohm,   Unit::Ampere,
                           Unit::Volt,  Unit::Hertz, Unit::Percent};
    for (int i = 0; i < 6; ++i) {
        if (Bit(f, unitBits[i].first, unitBits[i].second)) {
            unit = unitOf[i];
            ++units;
        }
    }
    if (prefixes > 1 || units > 1)
        return std::nullopt;

    Annunciators a;
    a.Set(Annunciator::AC, Bit(f, 1, 3));
    a.Set(Annunciator::DC, Bit(f, 1, 2));
    a.Set(Annunciator::Auto, Bit(f, 1, 1));
    a.Set(Annunciator::Diode, Bit(f, 10, 0));
    a.Set(Annunciator::Beep, Bit(f, 11, 0));
    a.Set(Annunciator::Rel, Bit(f, 12, 1));
    a.Set(Annunciator::Hold, Bit(f, 12, 0));
    a.Set(Annunciator::LowBattery, Bit(f, 13, 0));

    if (overload)
        return MakeReading(ReadingState::Overload, "OL", unit, prefix, a);
    // Blanks may stand only before the number (a leading digit left dark).
    std::string text = Bit(f, 2, 3) ? "-" : "";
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
