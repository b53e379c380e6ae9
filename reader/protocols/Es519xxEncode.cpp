// ES519xx encoder (ES51922 layout), written from the datasheet's range table as it is printed
// (full-scale labels per function) rather than from the decoder's tables; see Es519xx.cpp for
// the sources.
#include <stdexcept>
#include <string>
#include <vector>

#include "reader/protocols/Es519xx.h"

namespace tessaro::protocols {
namespace {

struct FunctionLabels {
    std::uint8_t code;
    std::vector<std::string> ranges;  // full scale per range code 0.. ("" where none)
};

// The datasheet's table, column by column.
const FunctionLabels kVoltage{0x3B, {"2.2000V", "22.000V", "220.00V", "2200.0V", "220.00mV"}};
const FunctionLabels kMicroAmp{0x3D, {"220.00uA", "2200.0uA"}};
const FunctionLabels kMilliAmp{0x3F, {"22.000mA", "220.00mA"}};
const FunctionLabels kManualAmp{0x39, {"2.2000A", "22.000A", "220.00A", "2200.0A", "22000A"}};
const FunctionLabels kOhm{0x33,
                          {"220.00Ohm", "2.2000kOhm", "22.000kOhm", "220.00kOhm", "2.2000MOhm",
                           "22.000MOhm", "220.00MOhm"}};
const FunctionLabels kContinuity{0x35, {"220.00Ohm"}};
const FunctionLabels kDiode{0x31, {"2.2000V"}};
const FunctionLabels kFrequency{0x32,
                                {"22.00Hz", "220.0Hz", "2.2000kHz", "22.000kHz", "220.00kHz",
                                 "2.2000MHz", "22.000MHz", "220.00MHz"}};
const FunctionLabels kCapacitance{0x36,
                                  {"22.000nF", "220.00nF", "2.2000uF", "22.000uF", "220.00uF",
                                   "2.2000mF", "22.000mF", "220.00mF"}};

int DecimalsOf(const std::string& text) {
    auto dot = text.find('.');
    if (dot == std::string::npos)
        return 0;
    int n = 0;
    for (std::size_t i = dot + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        ++n;
    return n;
}

// The prefix letter of a label: the character before the unit.
std::string PrefixOfLabel(const std::string& label, const std::string& unit) {
    std::string head = label.substr(0, label.size() - unit.size());
    char last = head.empty() ? '0' : head.back();
    return (last >= '0' && last <= '9') ? "" : std::string(1, last);
}

}  // namespace

Frame Es519xx::Encode(const Reading& r) const {
    const Annunciators& a = r.annunciators;
    const FunctionLabels* function = nullptr;
    std::string unit;
    switch (r.unit) {
        case Unit::Volt:
            function = a.Has(Annunciator::Diode) ? &kDiode : &kVoltage;
            unit = "V";
            break;
        case Unit::Ampere:
            function = r.prefix == Prefix::Micro   ? &kMicroAmp
                       : r.prefix == Prefix::Milli ? &kMilliAmp
                                                   : &kManualAmp;
            unit = "A";
            break;
        case Unit::Ohm:
            function = a.Has(Annunciator::Beep) ? &kContinuity : &kOhm;
            unit = "Ohm";
            break;
        case Unit::Hertz:
            function = &kFrequency;
            unit = "Hz";
            break;
        case Unit::Farad:
            function = &kCapacitance;
            unit = "F";
            break;
        case Unit::Percent:
            function = &kFrequency;
            unit = "%";
            break;
        default:
            throw std::invalid_argument("es519xx cannot encode this unit");
    }

    Frame f(14, 0x30);
    f[12] = 0x0D;
    f[13] = 0x0A;
    f[6] = function->code;

    std::string digits = r.text;
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative)
        digits.erase(0, 1);
    int decimals = DecimalsOf(digits);
    auto dot = digits.find('.');
    if (dot != std::string::npos)
        digits.erase(dot, 1);

    if (r.unit == Unit::Percent) {
        f[7] |= 0x08;  // JUDGE: duty cycle, in 0.1 %
        if (r.state == ReadingState::Value && decimals != 1)
            throw std::invalid_argument("es519xx shows a duty cycle with one decimal");
    } else {
        std::string prefix(PrefixName(r.prefix));
        bool found = false;
        for (std::size_t code = 0; code < function->ranges.size(); ++code) {
            const std::string& label = function->ranges[code];
            if (label.empty() || PrefixOfLabel(label, unit) != prefix)
                continue;
            if (r.state != ReadingState::Value || DecimalsOf(label) == decimals) {
                f[0] = static_cast<std::uint8_t>(0x30 + code);
                found = true;
                break;
            }
        }
        if (!found)
            throw std::invalid_argument("es519xx has no range for \"" + r.text + "\"");
    }

    if (r.state == ReadingState::Value) {
        if (digits.size() != 5)
            throw std::invalid_argument("es519xx shows five digits: \"" + r.text + "\"");
        for (int i = 0; i < 5; ++i)
            f[1 + i] = static_cast<std::uint8_t>(digits[i]);
        if (negative)
            f[7] |= 0x04;
    } else if (r.state == ReadingState::Overload) {
        if (r.text == "UL")
            f[9] |= 0x08;
        else
            f[7] |= 0x01;
    } else {
        throw std::invalid_argument("es519xx encodes no blank display");
    }

    if (a.Has(Annunciator::LowBattery))
        f[7] |= 0x02;
    if (a.Has(Annunciator::Max))
        f[8] |= 0x08;
    if (a.Has(Annunciator::Min))
        f[8] |= 0x04;
    if (a.Has(Annunciator::Rel))
        f[8] |= 0x02;
    if (a.Has(Annunciator::PeakMax))
        f[9] |= 0x04;
    if (a.Has(Annunciator::PeakMin))
        f[9] |= 0x02;
    if (a.Has(Annunciator::DC))
        f[10] |= 0x08;
    if (a.Has(Annunciator::AC))
        f[10] |= 0x04;
    if (a.Has(Annunciator::Auto))
        f[10] |= 0x02;
    if (a.Has(Annunciator::Hold))
        f[11] |= 0x02;
    if (a.Has(Annunciator::LowPass))
        f[11] |= 0x01;
    for (Annunciator other : {Annunciator::Manual, Annunciator::AutoPowerOff})
        if (a.Has(other))
            throw std::invalid_argument("es519xx has no " + std::string(AnnunciatorName(other)));
    return f;
}

}  // namespace tessaro::protocols
