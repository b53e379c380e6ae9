// What a meter protocol makes of one checked frame: the displayed text, the value in the base
// unit, the unit, the prefix that was lit, the annunciators, and whether the display held a
// value at all. Pure data, no dependency beyond the standard library.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tessaro::protocols {

enum class Unit : std::uint8_t {
    None,
    Volt,
    Ampere,
    Ohm,
    Farad,
    Hertz,
    Percent,
    Celsius,
    Fahrenheit,
    DecibelMilliwatt,
    Hfe,
};

// "V", "A", "Ω", "F", "Hz", "%", "°C", "°F", "dBm", "hFE", "" (UTF-8).
std::string_view UnitSymbol(Unit unit);
// Plain ASCII names for places that cannot take UTF-8: "V", "A", "Ohm", ..., "degC", "degF".
std::string_view UnitName(Unit unit);

enum class Prefix : std::uint8_t { None, Nano, Micro, Milli, Kilo, Mega };

// "", "n", "µ" (UTF-8), "m", "k", "M".
std::string_view PrefixSymbol(Prefix prefix);
// "", "n", "u", "m", "k", "M".
std::string_view PrefixName(Prefix prefix);
double PrefixFactor(Prefix prefix);

// The annunciators a display can light, beside the digits, the unit and the prefix.
enum class Annunciator : std::uint8_t {
    AC,
    DC,
    Auto,    // auto range
    Manual,  // manual range
    Hold,
    Rel,  // REL or delta
    Min,
    Max,
    PeakMin,
    PeakMax,
    Diode,
    Beep,  // continuity
    LowBattery,
    AutoPowerOff,
    LowPass,  // low-pass filter (VFD)
    Count_
};

// "AC", "DC", "AUTO", "MANU", "HOLD", "REL", "MIN", "MAX", "PMIN", "PMAX", "DIODE", "BEEP",
// "LOWBAT", "APO", "LPF".
std::string_view AnnunciatorName(Annunciator annunciator);

class Annunciators {
  public:
    Annunciators() = default;
    Annunciators(std::initializer_list<Annunciator> list) {
        for (Annunciator a : list)
            Set(a);
    }
    void Set(Annunciator a, bool on = true) {
        auto bit = std::uint32_t{1} << static_cast<unsigned>(a);
        bits_ = on ? (bits_ | bit) : (bits_ & ~bit);
    }
    bool Has(Annunciator a) const { return (bits_ >> static_cast<unsigned>(a) & 1U) != 0; }
    bool Empty() const { return bits_ == 0; }
    std::uint32_t Bits() const { return bits_; }
    bool operator==(const Annunciators&) const = default;

    // The names of the lit annunciators in the order of the enumeration, separated by blanks.
    std::string Text() const;
    // Parses Text()'s form (names separated by blanks or commas); false on an unknown name.
    static bool Parse(std::string_view text, Annunciators& out);

  private:
    std::uint32_t bits_ = 0;
};

enum class ReadingState : std::uint8_t {
    Value,     // the display shows a number
    Overload,  // OL (or UL): the display shows no number
    Blank,     // the display shows nothing to read (e.g. a function this library does not decode)
};

std::string_view ReadingStateName(ReadingState state);  // "value", "overload", "blank"

struct Reading {
    ReadingState state = ReadingState::Blank;
    // In the base unit (the prefix applied): 1.234 shown with "m" and "V" is 0.001234. NaN
    // unless state is Value.
    double value = 0;
    // As the display shows it, without unit and prefix: "-1.234", "01.27", "OL" for an overload,
    // "" for a blank display. Always "." as the decimal separator.
    std::string text;
    Unit unit = Unit::None;
    Prefix prefix = Prefix::None;
    Annunciators annunciators;
};

// The value of a display text ("-01.27") under a prefix; false when the text is no number.
// Independent of the locale.
bool DisplayValue(std::string_view text, Prefix prefix, double& value);

// A Reading with state Value whose value is computed from text and prefix; state Overload or
// Blank take text "OL" or "" as given. Throws std::invalid_argument when a value text is no
// number.
Reading MakeReading(ReadingState state, std::string text, Unit unit, Prefix prefix,
                    Annunciators annunciators);

}  // namespace tessaro::protocols
