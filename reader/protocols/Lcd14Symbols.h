// lcd14's names for the prefixes, units and annunciators of a Reading: the symbol names of
// reader/FrameFormat.h, whose table says which bit lights each. Shared by the decoder and the
// encoder.
#pragma once

#include <string_view>

#include "reader/protocols/Reading.h"

namespace tessaro::protocols::lcd14 {

// In frame order. RS232 (the meter is sending) is no annunciator of a reading.
struct NamedPrefix {
    std::string_view name;
    Prefix prefix;
};
inline constexpr NamedPrefix kPrefixSymbols[] = {
    {"u", Prefix::Micro}, {"n", Prefix::Nano}, {"k", Prefix::Kilo},
    {"m", Prefix::Milli}, {"M", Prefix::Mega},
};
struct NamedUnit {
    std::string_view name;
    Unit unit;
};
inline constexpr NamedUnit kUnitSymbols[] = {
    {"%", Unit::Percent}, {"F", Unit::Farad}, {"Ohm", Unit::Ohm},
    {"A", Unit::Ampere},  {"V", Unit::Volt},  {"Hz", Unit::Hertz},
};
struct NamedAnnunciator {
    std::string_view name;
    Annunciator annunciator;
};
inline constexpr NamedAnnunciator kAnnunciatorSymbols[] = {
    {"AC", Annunciator::AC},     {"DC", Annunciator::DC},
    {"AUTO", Annunciator::Auto}, {"diode", Annunciator::Diode},
    {"beep", Annunciator::Beep}, {"d", Annunciator::Rel},
    {"HOLD", Annunciator::Hold}, {"lowbat", Annunciator::LowBattery},
};

}  // namespace tessaro::protocols::lcd14
