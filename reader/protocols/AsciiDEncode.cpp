// ASCII "D" encoder: the answer as the meter prints it, written from the character layout
// (see AsciiD.cpp for the sources).
#include <stdexcept>
#include <string>

#include "reader/protocols/AsciiD.h"

namespace tessaro::protocols {

Frame AsciiD::Encode(const Reading& r) const {
    const Annunciators& a = r.annunciators;
    std::string mode, unit;
    std::string prefix(PrefixName(r.prefix));
    if (prefix == "k")
        prefix = "K";  // the meters print KOhm and KHz
    switch (r.unit) {
        case Unit::Volt:
            mode = a.Has(Annunciator::Diode) ? "DI" : a.Has(Annunciator::AC) ? "AC" : "DC";
            unit = prefix + "V";
            break;
        case Unit::Ampere:
            mode = a.Has(Annunciator::AC) ? "AC" : "DC";
            unit = prefix + "A";
            break;
        case Unit::DecibelMilliwatt:
            mode = "AC";
            unit = "dBm";
            break;
        case Unit::Ohm:
            mode = "OH";
            unit = prefix + "Ohm";
            break;
        case Unit::Hertz:
            mode = "FR";
            unit = prefix + "Hz";
            break;
        case Unit::Percent:
            mode = "FR";
            unit = "%";
            break;
        case Unit::Farad:
            mode = "CA";
            unit = prefix + "F";
            break;
        case Unit::Celsius:
            mode = "TE";
            unit = "C";
            break;
        case Unit::Fahrenheit:
            mode = "TE";
            unit = "F";
            break;
        case Unit::Hfe:
            mode = "hF";
            break;
        case Unit::None:
            mode = "LO";
            break;
    }

    std::string number = r.text;
    char sign = ' ';
    if (!number.empty() && number[0] == '-') {
        sign = '-';
        number.erase(0, 1);
    }
    if (r.state == ReadingState::Overload)
        number = " OL";
    else if (r.state == ReadingState::Blank)
        number.clear();
    if (number.size() > 5)
        throw std::invalid_argument("ascii-d shows at most five characters: \"" + r.text + "\"");
    if (unit.size() > 4)
        throw std::invalid_argument("ascii-d has no unit " + unit);

    std::string line = mode + ' ' + sign + number;
    line.append(9 - line.size(), ' ');
    line.append(4 - unit.size(), ' ');
    line += unit;
    line += '\r';
    return Frame(line.begin(), line.end());
}

}  // namespace tessaro::protocols
