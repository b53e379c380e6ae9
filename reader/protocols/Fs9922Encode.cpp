// FS9922-DMM4 encoder, written from the datasheet's frame layout (see Fs9922.cpp for the
// sources) without the decoder's tables, so that a round trip checks one against the other.
#include <stdexcept>
#include <string>

#include "reader/protocols/Fs9922.h"

namespace tessaro::protocols {

Frame Fs9922::Encode(const Reading& r) const {
    Frame f(14, 0);
    f[0] = '+';
    f[5] = ' ';
    f[12] = 0x0D;
    f[13] = 0x0A;
    if (r.state == ReadingState::Overload) {
        f[1] = '?';
        f[2] = '0';
        f[3] = ':';
        f[4] = '?';
        f[6] = '0';
    } else if (r.state == ReadingState::Value) {
        std::string digits = r.text;
        if (!digits.empty() && digits[0] == '-') {
            f[0] = '-';
            digits.erase(0, 1);
        }
        auto dot = digits.find('.');
        if (dot != std::string::npos)
            digits.erase(dot, 1);
        if (digits.size() != 4 || dot == 0 || dot == 4)
            throw std::invalid_argument("fs9922 shows four digits: \"" + r.text + "\"");
        for (int i = 0; i < 4; ++i)
            f[1 + i] = static_cast<std::uint8_t>(digits[i]);
        // The point byte names the place of the point: d.ddd '1', dd.dd '2', ddd.d '4'.
        f[6] = dot == std::string::npos ? '0' : dot == 1 ? '1' : dot == 2 ? '2' : '4';
    } else {
        throw std::invalid_argument("fs9922 has no blank display");
    }

    const Annunciators& a = r.annunciators;
    if (a.Has(Annunciator::Auto))
        f[7] |= 1 << 5;
    if (a.Has(Annunciator::DC))
        f[7] |= 1 << 4;
    if (a.Has(Annunciator::AC))
        f[7] |= 1 << 3;
    if (a.Has(Annunciator::Rel))
        f[7] |= 1 << 2;
    if (a.Has(Annunciator::Hold))
        f[7] |= 1 << 1;
    if (a.Has(Annunciator::Max))
        f[8] |= 1 << 5;
    if (a.Has(Annunciator::Min))
        f[8] |= 1 << 4;
    if (a.Has(Annunciator::AutoPowerOff))
        f[8] |= 1 << 3;
    if (a.Has(Annunciator::LowBattery))
        f[8] |= 1 << 2;
    if (a.Has(Annunciator::Beep))
        f[9] |= 1 << 3;
    if (a.Has(Annunciator::Diode))
        f[9] |= 1 << 2;
    for (Annunciator other :
         {Annunciator::Manual, Annunciator::PeakMin, Annunciator::PeakMax, Annunciator::LowPass})
        if (a.Has(other))
            throw std::invalid_argument("fs9922 has no " + std::string(AnnunciatorName(other)));

    switch (r.prefix) {
        case Prefix::None:
            break;
        case Prefix::Nano:
            f[8] |= 1 << 1;
            break;
        case Prefix::Micro:
            f[9] |= 1 << 7;
            break;
        case Prefix::Milli:
            f[9] |= 1 << 6;
            break;
        case Prefix::Kilo:
            f[9] |= 1 << 5;
            break;
        case Prefix::Mega:
            f[9] |= 1 << 4;
            break;
    }
    switch (r.unit) {
        case Unit::None:
            break;
        case Unit::Volt:
            f[10] = 1 << 7;
            break;
        case Unit::Ampere:
            f[10] = 1 << 6;
            break;
        case Unit::Ohm:
            f[10] = 1 << 5;
            break;
        case Unit::Hfe:
            f[10] = 1 << 4;
            break;
        case Unit::Hertz:
            f[10] = 1 << 3;
            break;
        case Unit::Farad:
            f[10] = 1 << 2;
            break;
        case Unit::Celsius:
            f[10] = 1 << 1;
            break;
        case Unit::Fahrenheit:
            f[10] = 1 << 0;
            break;
        case Unit::Percent:
            f[9] |= 1 << 1;
            break;
        case Unit::DecibelMilliwatt:
            throw std::invalid_argument("fs9922 has no dBm");
    }
    return f;
}

}  // namespace tessaro::protocols
