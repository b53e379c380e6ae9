// UT71x encoder, written from the meters' range labels (full scale per range code, as the
// captures name them) rather than from the decoder's tables; see Ut71x.cpp for the sources.
#include <stdexcept>
#include <string>
#include <vector>

#include "reader/protocols/Ut71x.h"

namespace tessaro::protocols {
namespace {

struct FunctionLabels {
    std::uint8_t code;
    std::string unit;
    std::vector<std::string> ranges;  // "" where the range code is not used
};

const FunctionLabels kDcVolt{1, "V", {"", "4.0000V", "40.000V", "400.00V", "1000.0V"}};
const FunctionLabels kAcVolt{2, "V", {"", "4.0000V", "40.000V", "400.00V", "1000.0V"}};
const FunctionLabels kDcMilliVolt{3, "V", {"400.00mV"}};
const FunctionLabels kAcMilliVolt{0, "V", {"400.00mV"}};
const FunctionLabels kOhm{
    4,
    "Ohm",
    {"", "400.00Ohm", "4.0000kOhm", "40.000kOhm", "400.00kOhm", "4.0000MOhm", "40.000MOhm"}};
const FunctionLabels kFarad{
    5,
    "F",
    {"", "40.000nF", "400.00nF", "4.0000uF", "40.000uF", "400.00uF", "4.0000mF", "40.000mF"}};
const FunctionLabels kCelsius{6, "C", {"1000.0C"}};
const FunctionLabels kFahrenheit{0xD, "F", {"1832.0F"}};
const FunctionLabels kMicroAmp{7, "A", {"400.00uA", "4000.0uA"}};
const FunctionLabels kMilliAmp{8, "A", {"40.000mA", "400.00mA"}};
const FunctionLabels kAmp{9, "A", {"", "10.000A"}};
const FunctionLabels kContinuity{0xA, "Ohm", {"400.00Ohm"}};
const FunctionLabels kDiode{0xB, "V", {"4.0000V"}};
const FunctionLabels kHertz{0xC,
                            "Hz",
                            {"40.000Hz", "400.00Hz", "4.0000kHz", "40.000kHz", "400.00kHz",
                             "4.0000MHz", "40.000MHz", "400.00MHz"}};
const FunctionLabels kDuty{0xC, "%", {"100.00%"}};

// How many digits stand before the point.
int IntegerDigits(const std::string& number) {
    auto dot = number.find('.');
    return dot == std::string::npos ? static_cast<int>(number.size()) : static_cast<int>(dot);
}

}  // namespace

Frame Ut71x::Encode(const Reading& r) const {
    const Annunciators& a = r.annunciators;
    const FunctionLabels* function = nullptr;
    bool ac = a.Has(Annunciator::AC);
    switch (r.unit) {
        case Unit::Volt:
            if (a.Has(Annunciator::Diode))
                function = &kDiode;
            else if (r.prefix == Prefix::Milli)
                function = ac && !a.Has(Annunciator::DC) ? &kAcMilliVolt : &kDcMilliVolt;
            else
                function = ac ? &kAcVolt : &kDcVolt;
            break;
        case Unit::Ampere:
            function = r.prefix == Prefix::Micro   ? &kMicroAmp
                       : r.prefix == Prefix::Milli ? &kMilliAmp
                                                   : &kAmp;
            break;
        case Unit::Ohm:
            function = a.Has(Annunciator::Beep) ? &kContinuity : &kOhm;
            break;
        case Unit::Farad:
            function = &kFarad;
            break;
        case Unit::Celsius:
            function = &kCelsius;
            break;
        case Unit::Fahrenheit:
            function = &kFahrenheit;
            break;
        case Unit::Hertz:
            function = &kHertz;
            break;
        case Unit::Percent:
            function = &kDuty;
            break;
        default:
            throw std::invalid_argument("ut71x cannot encode this unit");
    }

    Frame f(11, 0x30);
    f[9] = 0x0D;
    f[10] = 0x0A;
    f[6] = static_cast<std::uint8_t>(0x30 + function->code);

    std::string number = r.text;
    bool negative = !number.empty() && number[0] == '-';
    if (negative)
        number.erase(0, 1);
    std::string prefix(PrefixName(r.prefix));
    int range = -1;
    for (std::size_t code = 0; code < function->ranges.size(); ++code) {
        const std::string& label = function->ranges[code];
        if (label.empty())
            continue;
        std::string head = label.substr(0, label.size() - function->unit.size());
        std::string labelPrefix;
        if (!head.empty() && (head.back() < '0' || head.back() > '9')) {
            labelPrefix = head.substr(head.size() - 1);
            head.pop_back();
        }
        if (labelPrefix != prefix)
            continue;
        if (r.state != ReadingState::Value || IntegerDigits(head) == IntegerDigits(number)) {
            range = static_cast<int>(code);
            break;
        }
    }
    if (range < 0)
        throw std::invalid_argument("ut71x has no range for \"" + r.text + "\"");
    f[5] = static_cast<std::uint8_t>(0x30 + range);

    if (r.state == ReadingState::Value) {
        std::string digits;
        for (char c : number)
            if (c != '.')
                digits += c;
        if (digits.size() < 4 || digits.size() > 5)
            throw std::invalid_argument("ut71x shows four or five digits: \"" + r.text + "\"");
        for (std::size_t i = 0; i < 5; ++i)
            f[i] = i < digits.size() ? static_cast<std::uint8_t>(digits[i]) : ':';
    } else if (r.state == ReadingState::Overload) {
        const char* word = r.text == "HI" ? ":?1::" : r.text == "LO" ? ":<0::" : "::0<:";
        for (int i = 0; i < 5; ++i)
            f[i] = static_cast<std::uint8_t>(word[i]);
    } else {
        throw std::invalid_argument("ut71x encodes no blank display");
    }

    if (ac)
        f[7] |= 0x01;
    if (ac && a.Has(Annunciator::DC))
        f[7] |= 0x02;
    if (a.Has(Annunciator::Auto))
        f[8] |= 0x01;
    if (a.Has(Annunciator::Manual))
        f[8] |= 0x02;
    if (negative || r.unit == Unit::Percent)
        f[8] |= 0x04;
    return f;
}

}  // namespace tessaro::protocols
