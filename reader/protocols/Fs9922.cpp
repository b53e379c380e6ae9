// FS9922-DMM4 decoder.
//
// Sources: Fortune Semiconductor, "FS9922-DMM4" datasheet, section "RS232 data format"
// (the 14-byte frame and the bits of its four flag bytes SB1..SB4); Patrik Falk's notes on the
// UNI-T UT61 cables (patrikfalk.se: "?0:?" for an overload, the point byte 0/1/2/4, the flags
// as observed on a meter); the sigrok wiki pages of the UNI-T UT61B/C/D and the Victor 70C
// (which meters carry the chip, 2400 8N1).
//
//  byte  0     '+' or '-'
//  bytes 1..4  four ASCII digits, most significant first; "?0:?" shows OL
//  byte  5     ' '
//  byte  6     decimal point: '0' none, '1' d.ddd, '2' dd.dd, '4' ddd.d. The datasheet gives
//              '3' for ddd.d; that is a misprint (meters send '4'), so '3' does not check out.
//  byte  7 SB1 bit5 AUTO, bit4 DC, bit3 AC, bit2 REL, bit1 HOLD, bit0 bar graph negative;
//              bits 7 and 6 are always 0
//  byte  8 SB2 bit7 Z1, bit6 Z2, bit5 MAX, bit4 MIN, bit3 APO, bit2 low battery, bit1 n,
//              bit0 Z3 (Z1..Z4 are for the meter maker)
//  byte  9 SB3 bit7 µ, bit6 m, bit5 k, bit4 M, bit3 beep, bit2 diode, bit1 %, bit0 Z4
//  byte 10 SB4 bit7 V, bit6 A, bit5 Ω, bit4 hFE, bit3 Hz, bit2 F, bit1 °C, bit0 °F
//  byte 11     bar graph (not decoded)
//  bytes 12,13 CR LF
#include "reader/protocols/Fs9922.h"

#include <bit>

#include "reader/protocols/Framing.h"

namespace tessaro::protocols {
namespace {

constexpr std::size_t kLength = 14;

struct FlagBit {
    int byte;
    std::uint8_t mask;
    Annunciator annunciator;
};
constexpr FlagBit kAnnunciatorBits[] = {
    {7, 0x20, Annunciator::Auto},       {7, 0x10, Annunciator::DC},
    {7, 0x08, Annunciator::AC},         {7, 0x04, Annunciator::Rel},
    {7, 0x02, Annunciator::Hold},       {8, 0x20, Annunciator::Max},
    {8, 0x10, Annunciator::Min},        {8, 0x08, Annunciator::AutoPowerOff},
    {8, 0x04, Annunciator::LowBattery}, {9, 0x08, Annunciator::Beep},
    {9, 0x04, Annunciator::Diode},
};

struct PrefixBit {
    int byte;
    std::uint8_t mask;
    Prefix prefix;
};
constexpr PrefixBit kPrefixBits[] = {
    {8, 0x02, Prefix::Nano}, {9, 0x80, Prefix::Micro}, {9, 0x40, Prefix::Milli},
    {9, 0x20, Prefix::Kilo}, {9, 0x10, Prefix::Mega},
};

struct UnitBit {
    std::uint8_t mask;
    Unit unit;
};
constexpr UnitBit kUnitBits[] = {
    {0x80, Unit::Volt},  {0x40, Unit::Ampere}, {0x20, Unit::Ohm},     {0x10, Unit::Hfe},
    {0x08, Unit::Hertz}, {0x04, Unit::Farad},  {0x02, Unit::Celsius}, {0x01, Unit::Fahrenheit},
};

}  // namespace

Fs9922::Fs9922()
    : Protocol("fs9922", "FS9922-DMM4 chip, 14 bytes at 2400 8N1 (UNI-T UT61B/C/D, Victor 70C)",
               SerialSettings{2400, 'N', 8, 1},
               std::make_unique<TerminatedFramer>(kLength, "\r\n")) {}

std::optional<Reading> Fs9922::Decode(std::span<const std::uint8_t> f) const {
    if (f.size() != kLength || f[12] != '\r' || f[13] != '\n' || f[5] != ' ')
        return std::nullopt;
    if (f[0] != '+' && f[0] != '-')
        return std::nullopt;
    if ((f[7] & 0xC0) != 0)
        return std::nullopt;

    bool overload = f[1] == '?' && f[2] == '0' && f[3] == ':' && f[4] == '?';
    std::string text;
    if (!overload) {
        int point;
        switch (f[6]) {
            case '0':
                point = 0;
                break;
            case '1':
                point = 1;
                break;
            case '2':
                point = 2;
                break;
            case '4':
                point = 3;
                break;
            default:
                return std::nullopt;
        }
        if (f[0] == '-')
            text += '-';
        for (int i = 0; i < 4; ++i) {
            if (f[1 + i] < '0' || f[1 + i] > '9')
                return std::nullopt;
            if (point != 0 && i == point)
                text += '.';
            text += static_cast<char>(f[1 + i]);
        }
    } else if (f[6] != '0' && f[6] != '1' && f[6] != '2' && f[6] != '4') {
        return std::nullopt;
    }

    Prefix prefix = Prefix::None;
    for (const auto& bit : kPrefixBits) {
        if ((f[bit.byte] & bit.mask) == 0)
            continue;
        if (prefix != Prefix::None)
            return std::nullopt;  // two prefixes lit
        prefix = bit.prefix;
    }

    Unit unit = Unit::None;
    if (std::popcount(static_cast<unsigned>(f[10])) > 1)
        return std::nullopt;
    for (const auto& bit : kUnitBits)
        if ((f[10] & bit.mask) != 0)
            unit = bit.unit;
    if ((f[9] & 0x02) != 0) {
        if (unit != Unit::None)
            return std::nullopt;
        unit = Unit::Percent;
    }

    Annunciators annunciators;
    for (const auto& bit : kAnnunciatorBits)
        if ((f[bit.byte] & bit.mask) != 0)
            annunciators.Set(bit.annunciator);

    if (overload)
        return MakeReading(ReadingState::Overload, "OL", unit, prefix, annunciators);
    return MakeReading(ReadingState::Value, text, unit, prefix, annunciators);
}

}  // namespace tessaro::protocols
