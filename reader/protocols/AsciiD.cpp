// ASCII "D" decoder.
//
// Sources: the sigrok wiki's Metex and Voltcraft M-36xx/ME-xx device pages (the host sends
// "D", the meter answers 14 characters, 1200 7N2, some models 600 7N2, DTR on and RTS off to
// power the interface); frames captured from a Voltcraft ME-22T with the display beside each
// (metex-22t.log, as listed in the QtDMM project's protocol notes, metex14.yaml), which
// give the field positions and the forms of OL below.
//
//  bytes 0,1   function: "DC", "AC", "OH" (Ω), "DI" (diode), "FR" (frequency), "CA"
//              (capacitance), "TE" (temperature), "hF" (hFE), "LO" (logic: no value)
//  byte  2     ' '
//  bytes 3..8  the display: byte 3 ' ' or '-', then digits and at most one '.', padded with
//              blanks; "OL" with or without a point in it for an overload
//  bytes 9..12 the unit, right-aligned: "V", "mV", "A", "mA", "uA", "Ohm", "KOhm", "MOhm",
//              "Hz", "KHz", "MHz", "nF", "uF", "mF", "C", "F", "%", "dBm"
//  byte 13     CR
// The unit must belong to the function ("OH" with "V" does not check out).
#include "reader/protocols/AsciiD.h"

#include <string>
#include <string_view>

#include "reader/protocols/Framing.h"

namespace tessaro::protocols {
namespace {

constexpr std::size_t kLength = 14;

struct UnitWord {
    std::string_view mode;  // the functions it belongs to, as a list of two-letter words
    std::string_view word;
    Unit unit;
    Prefix prefix;
};
constexpr UnitWord kUnits[] = {
    {"DC AC DI", "V", Unit::Volt, Prefix::None},
    {"DC AC DI", "mV", Unit::Volt, Prefix::Milli},
    {"DC AC", "A", Unit::Ampere, Prefix::None},
    {"DC AC", "mA", Unit::Ampere, Prefix::Milli},
    {"DC AC", "uA", Unit::Ampere, Prefix::Micro},
    {"AC", "dBm", Unit::DecibelMilliwatt, Prefix::None},
    {"OH", "Ohm", Unit::Ohm, Prefix::None},
    {"OH", "KOhm", Unit::Ohm, Prefix::Kilo},
    {"OH", "kOhm", Unit::Ohm, Prefix::Kilo},
    {"OH", "MOhm", Unit::Ohm, Prefix::Mega},
    {"FR", "Hz", Unit::Hertz, Prefix::None},
    {"FR", "KHz", Unit::Hertz, Prefix::Kilo},
    {"FR", "kHz", Unit::Hertz, Prefix::Kilo},
    {"FR", "MHz", Unit::Hertz, Prefix::Mega},
    {"FR", "%", Unit::Percent, Prefix::None},
    {"CA", "nF", Unit::Farad, Prefix::Nano},
    {"CA", "uF", Unit::Farad, Prefix::Micro},
    {"CA", "mF", Unit::Farad, Prefix::Milli},
    {"TE", "C", Unit::Celsius, Prefix::None},
    {"TE", "F", Unit::Fahrenheit, Prefix::None},
    {"hF", "", Unit::Hfe, Prefix::None},
    {"LO", "", Unit::None, Prefix::None},
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

}  // namespace

AsciiD::AsciiD(int baud)
    : Protocol(baud == 600 ? "ascii-d-600" : "ascii-d",
               baud == 600 ? "14-character ASCII answer to \"D\", 600 7N2 (Metex and relatives)"
                           : "14-character ASCII answer to \"D\", 1200 7N2 (Metex M-38xx, "
                             "Voltcraft M-36xx/ME-xx)",
               SerialSettings{baud, 'N', 7, 2}, std::make_unique<TerminatedFramer>(kLength, "\r"),
               PollRequest{"D", 500, 1000}) {}

std::optional<Reading> AsciiD::Decode(std::span<const std::uint8_t> f) const {
    if (f.size() != kLength || f[13] != '\r' || f[2] != ' ')
        return std::nullopt;
    for (std::size_t i = 0; i < 13; ++i)
        if (f[i] < 0x20 || f[i] > 0x7E)
            return std::nullopt;
    std::string_view all(reinterpret_cast<const char*>(f.data()), kLength);
    std::string_view mode = all.substr(0, 2);
    std::string_view field = all.substr(3, 6);
    std::string_view unitWord = Trim(all.substr(9, 4));

    const UnitWord* unit = nullptr;
    for (const auto& u : kUnits) {
        if (u.word != unitWord)
            continue;
        for (std::size_t p = 0; p + 2 <= u.mode.size(); p += 3)
            if (u.mode.substr(p, 2) == mode)
                unit = &u;
    }
    if (unit == nullptr)
        return std::nullopt;

    Annunciators a;
    a.Set(Annunciator::DC, mode == "DC");
    a.Set(Annunciator::AC, mode == "AC");
    a.Set(Annunciator::Diode, mode == "DI");

    if (field[0] != ' ' && field[0] != '-')
        return std::nullopt;
    bool negative = field[0] == '-';
    std::string_view shown = Trim(field.substr(1));
    std::string number;
    int os = 0, ls = 0, points = 0, digits = 0;
    for (char c : shown) {
        if (c == 'O')
            ++os;
        else if (c == 'L')
            ++ls;
        else if (c == '.')
            ++points;
        else if (c >= '0' && c <= '9')
            ++digits;
        else
            return std::nullopt;  // a blank inside the number, or a stray character
        if (c != 'O' && c != 'L')
            number += c;
    }
    if (points > 1)
        return std::nullopt;
    if (mode == "LO")  // logic levels: nothing to read as a number
        return MakeReading(ReadingState::Blank, "", Unit::None, Prefix::None, a);
    if (os > 0 || ls > 0) {
        if (os != 1 || ls != 1 || digits != 0 || shown.find('O') > shown.find('L'))
            return std::nullopt;
        return MakeReading(ReadingState::Overload, "OL", unit->unit, unit->prefix, a);
    }
    if (digits == 0)
        return std::nullopt;
    return MakeReading(ReadingState::Value, (negative ? "-" : "") + number, unit->unit,
                       unit->prefix, a);
}

}  // namespace tessaro::protocols
