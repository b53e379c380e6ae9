#include "reader/protocols/Reading.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tessaro::protocols {

std::string_view UnitSymbol(Unit unit) {
    switch (unit) {
        case Unit::None:
            return "";
        case Unit::Volt:
            return "V";
        case Unit::Ampere:
            return "A";
        case Unit::Ohm:
            return "\u03A9";
        case Unit::Farad:
            return "F";
        case Unit::Hertz:
            return "Hz";
        case Unit::Percent:
            return "%";
        case Unit::Celsius:
            return "\u00B0C";
        case Unit::Fahrenheit:
            return "\u00B0F";
        case Unit::DecibelMilliwatt:
            return "dBm";
        case Unit::Hfe:
            return "hFE";
    }
    return "";
}

std::string_view UnitName(Unit unit) {
    switch (unit) {
        case Unit::Ohm:
            return "Ohm";
        case Unit::Celsius:
            return "degC";
        case Unit::Fahrenheit:
            return "degF";
        default:
            return UnitSymbol(unit);
    }
}

std::string_view PrefixSymbol(Prefix prefix) {
    return prefix == Prefix::Micro ? "\u00B5" : PrefixName(prefix);
}

std::string_view PrefixName(Prefix prefix) {
    switch (prefix) {
        case Prefix::None:
            return "";
        case Prefix::Nano:
            return "n";
        case Prefix::Micro:
            return "u";
        case Prefix::Milli:
            return "m";
        case Prefix::Kilo:
            return "k";
        case Prefix::Mega:
            return "M";
    }
    return "";
}

double PrefixFactor(Prefix prefix) {
    switch (prefix) {
        case Prefix::None:
            return 1;
        case Prefix::Nano:
            return 1e-9;
        case Prefix::Micro:
            return 1e-6;
        case Prefix::Milli:
            return 1e-3;
        case Prefix::Kilo:
            return 1e3;
        case Prefix::Mega:
            return 1e6;
    }
    return 1;
}

namespace {
constexpr std::string_view kAnnunciatorNames[] = {"AC",    "DC",   "AUTO",   "MANU", "HOLD",
                                                  "REL",   "MIN",  "MAX",    "PMIN", "PMAX",
                                                  "DIODE", "BEEP", "LOWBAT", "APO",  "LPF"};
static_assert(std::size(kAnnunciatorNames) == static_cast<std::size_t>(Annunciator::Count_));
}  // namespace

std::string_view AnnunciatorName(Annunciator annunciator) {
    auto i = static_cast<std::size_t>(annunciator);
    return i < std::size(kAnnunciatorNames) ? kAnnunciatorNames[i] : "";
}

std::string Annunciators::Text() const {
    std::string text;
    for (std::size_t i = 0; i < std::size(kAnnunciatorNames); ++i) {
        if (!Has(static_cast<Annunciator>(i)))
            continue;
        if (!text.empty())
            text += ' ';
        text += kAnnunciatorNames[i];
    }
    return text;
}

bool Annunciators::Parse(std::string_view text, Annunciators& out) {
    Annunciators result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == ' ' || text[pos] == ',') {
            ++pos;
            continue;
        }
        std::size_t end = text.find_first_of(" ,", pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view word = text.substr(pos, end - pos);
        bool found = false;
        for (std::size_t i = 0; i < std::size(kAnnunciatorNames); ++i) {
            if (kAnnunciatorNames[i] == word) {
                result.Set(static_cast<Annunciator>(i));
                found = true;
            }
        }
        if (!found)
            return false;
        pos = end;
    }
    out = result;
    return true;
}

std::string_view ReadingStateName(ReadingState state) {
    switch (state) {
        case ReadingState::Value:
            return "value";
        case ReadingState::Overload:
            return "overload";
        case ReadingState::Blank:
            return "blank";
    }
    return "";
}

namespace {
int PrefixExponent(Prefix prefix) {
    switch (prefix) {
        case Prefix::None:
            return 0;
        case Prefix::Nano:
            return -9;
        case Prefix::Micro:
            return -6;
        case Prefix::Milli:
            return -3;
        case Prefix::Kilo:
            return 3;
        case Prefix::Mega:
            return 6;
    }
    return 0;
}
}  // namespace

bool DisplayValue(std::string_view text, Prefix prefix, double& value) {
    // Only what a display shows: an optional "-", digits and at most one ".". The digits form
    // an exact integer and the point and prefix one power of ten, so that a single rounding
    // gives the value (1.234 with m is exactly the double nearest 0.001234).
    std::string_view digits = text;
    bool negative = !digits.empty() && digits.front() == '-';
    if (negative)
        digits.remove_prefix(1);
    int points = 0;
    int count = 0;
    int decimals = 0;
    long long mantissa = 0;
    for (char c : digits) {
        if (c == '.') {
            ++points;
        } else if (c >= '0' && c <= '9') {
            if (++count > 15)
                return false;
            mantissa = mantissa * 10 + (c - '0');
            if (points > 0)
                ++decimals;
        } else {
            return false;
        }
    }
    if (count == 0 || points > 1)
        return false;
    int exponent = PrefixExponent(prefix) - decimals;
    double scale = 1;
    for (int i = 0; i < (exponent < 0 ? -exponent : exponent); ++i)
        scale *= 10;
    double magnitude = exponent < 0 ? static_cast<double>(mantissa) / scale
                                    : static_cast<double>(mantissa) * scale;
    value = negative ? -magnitude : magnitude;
    return true;
}

Reading MakeReading(ReadingState state, std::string text, Unit unit, Prefix prefix,
                    Annunciators annunciators) {
    Reading reading;
    reading.state = state;
    reading.text = std::move(text);
    reading.unit = unit;
    reading.prefix = prefix;
    reading.annunciators = annunciators;
    reading.value = std::numeric_limits<double>::quiet_NaN();
    if (state == ReadingState::Value && !DisplayValue(reading.text, prefix, reading.value))
        throw std::invalid_argument("not a display number: \"" + reading.text + "\"");
    return reading;
}

}  // namespace tessaro::protocols
