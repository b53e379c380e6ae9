// ES519xx decoder (ES51922 frame layout).
//
// Sources: Cyrustek, "ES51922" datasheet, section "Serial data output" (the 14-packet block,
// the range, function, status and option bits), as transcribed in the "Cyrustek ES51922
// serial protocol" notes of the wifidmm project (git.worn.eu/guru/wifidmm,
// docs/ut61e/serial-protocol.md); the sigrok wiki page "Multimeter ICs/Cyrustek ES519xx"
// (status and option bits per chip); frames captured from a UNI-T UT61E with the display
// read at the same time (heha's UT61E.log and the QtDMM project's captures, listed in its
// protocol notes, cyrustek_es51922.yaml), which settle the frequency ranges and the
// duty-cycle and Hz-in-V/A modes below.
//
//  byte  0     range: 0x30 + 0..7
//  bytes 1..5  five ASCII digits, most significant first
//  byte  6     function: 0x30 + code (table below)
//  byte  7     status:  0x30 | bit3 JUDGE, bit2 SIGN (minus), bit1 BATT, bit0 OL
//  byte  8     option1: 0x30 | bit3 MAX, bit2 MIN, bit1 REL, bit0 RMR
//  byte  9     option2: 0x30 | bit3 UL (underload), bit2 PMAX, bit1 PMIN, bit0 0
//  byte 10     option3: 0x30 | bit3 DC, bit2 AC, bit1 AUTO, bit0 VAHZ (Hz in a V/A mode)
//  byte 11     option4: 0x30 | bit3 0, bit2 VBAR, bit1 HOLD, bit0 LPF
//  bytes 12,13 CR LF
// Each byte is a 7-bit character; with the parity bit in the byte it is checked (odd).
//
// Where the documents disagree or are silent:
//  - Frequency range 2: the datasheet's table leaves it blank; the ranges go by decades
//    (22.00 Hz ... 220.00 MHz in codes 0..7) and the UT61E captures confirm codes 0, 1, 3..7,
//    so code 2 is read as 2.2000 kHz.
//  - In the frequency function, and with VAHZ in a V or A function, JUDGE set means the digits
//    are a duty cycle in 0.1 % (captures: 00494 shows 49.4 %), JUDGE clear a frequency by the
//    frequency ranges.
//  - The PMAX and PMIN bits are reported as PMAX and PMIN (the datasheet's names), although the
//    UT61E's own program labels them MAX and MIN.
//  - Temperature and ADP have no documented scale: they decode as a blank reading (no value),
//    never as a guessed one.
#include "reader/protocols/Es519xx.h"

#include <string>

#include "reader/protocols/Framing.h"
#include "reader/protocols/Range.h"

namespace tessaro::protocols {
namespace {

constexpr std::size_t kLength = 14;

using Scale = Range;
constexpr Range S(Prefix p, int decimals) {
    return MakeRange(p, decimals);
}

constexpr Ranges kVolt = {S(Prefix::None, 4), S(Prefix::None, 3), S(Prefix::None, 2),
                          S(Prefix::None, 1), S(Prefix::Milli, 2)};
constexpr Ranges kManualAmp = {S(Prefix::None, 4), S(Prefix::None, 3), S(Prefix::None, 2),
                               S(Prefix::None, 1), S(Prefix::None, 0)};
constexpr Ranges kAmp22 = {S(Prefix::None, 3)};
constexpr Ranges kMicroAmp = {S(Prefix::Micro, 2), S(Prefix::Micro, 1)};
constexpr Ranges kMicroAmpClamp = {S(Prefix::None, 2), S(Prefix::None, 1)};
constexpr Ranges kMilliAmp = {S(Prefix::Milli, 3), S(Prefix::Milli, 2)};
constexpr Ranges kMilliAmpClamp = {S(Prefix::None, 3), S(Prefix::None, 2)};
constexpr Ranges kOhm = {S(Prefix::None, 2), S(Prefix::Kilo, 4), S(Prefix::Kilo, 3),
                         S(Prefix::Kilo, 2), S(Prefix::Mega, 4), S(Prefix::Mega, 3),
                         S(Prefix::Mega, 2)};
constexpr Ranges kContinuity = {S(Prefix::None, 2)};
constexpr Ranges kDiode = {S(Prefix::None, 4)};
constexpr Ranges kHertz = {S(Prefix::None, 2), S(Prefix::None, 1), S(Prefix::Kilo, 4),
                           S(Prefix::Kilo, 3), S(Prefix::Kilo, 2), S(Prefix::Mega, 4),
                           S(Prefix::Mega, 3), S(Prefix::Mega, 2)};
constexpr Ranges kFarad = {S(Prefix::Nano, 3),  S(Prefix::Nano, 2),  S(Prefix::Micro, 4),
                           S(Prefix::Micro, 3), S(Prefix::Micro, 2), S(Prefix::Milli, 4),
                           S(Prefix::Milli, 3), S(Prefix::Milli, 2)};

enum class Kind { Measure, Frequency, NoScale };

struct Function {
    Kind kind;
    Unit unit;
    const Scale* ranges;       // VBAR clear
    const Scale* clampRanges;  // VBAR set (nullptr: same as ranges)
    bool takesVahz;            // a V or A function, where VAHZ switches to Hz
};

const Function* FunctionOf(unsigned code) {
    static const Function kVoltage{Kind::Measure, Unit::Volt, kVolt, nullptr, true};
    static const Function kAmp22A{Kind::Measure, Unit::Ampere, kAmp22, nullptr, true};
    static const Function kAmpManual{Kind::Measure, Unit::Ampere, kManualAmp, nullptr, true};
    static const Function kAmpMicro{Kind::Measure, Unit::Ampere, kMicroAmp, kMicroAmpClamp, true};
    static const Function kAmpMilli{Kind::Measure, Unit::Ampere, kMilliAmp, kMilliAmpClamp, true};
    static const Function kResistance{Kind::Measure, Unit::Ohm, kOhm, nullptr, false};
    static const Function kBeep{Kind::Measure, Unit::Ohm, kContinuity, nullptr, false};
    static const Function kDiodeTest{Kind::Measure, Unit::Volt, kDiode, nullptr, false};
    static const Function kCapacitance{Kind::Measure, Unit::Farad, kFarad, nullptr, false};
    static const Function kFrequency{Kind::Frequency, Unit::Hertz, kHertz, nullptr, false};
    static const Function kTemperature{Kind::NoScale, Unit::None, nullptr, nullptr, false};
    static const Function kAdp{Kind::NoScale, Unit::None, nullptr, nullptr, false};
    switch (code) {
        case 0x0:
            return &kAmp22A;
        case 0x1:
            return &kDiodeTest;
        case 0x2:
            return &kFrequency;
        case 0x3:
            return &kResistance;
        case 0x4:
            return &kTemperature;
        case 0x5:
            return &kBeep;
        case 0x6:
            return &kCapacitance;
        case 0x9:
            return &kAmpManual;
        case 0xB:
            return &kVoltage;
        case 0xD:
            return &kAmpMicro;
        case 0xE:
            return &kAdp;
        case 0xF:
            return &kAmpMilli;
        default:
            return nullptr;
    }
}

bool IsFlagByte(std::uint8_t b) {
    return (b & 0xF0) == 0x30;
}

std::string DigitText(std::span<const std::uint8_t> digits, int decimals, bool negative) {
    std::string text = negative ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (decimals > 0 && i == digits.size() - static_cast<std::size_t>(decimals))
            text += '.';
        text += static_cast<char>(digits[i]);
    }
    return text;
}

}  // namespace

Es519xx::Es519xx(int baud)
    : Protocol(
          baud == 19200 ? "es519xx-19200" : "es519xx-2400",
          baud == 19200 ? "Cyrustek ES51922 type, 14 bytes at 19200 7O1 (UNI-T UT61E and others)"
                        : "Cyrustek ES519xx type (ES51922 layout), 14 bytes at 2400 7O1",
          SerialSettings{baud, 'O', 7, 1}, std::make_unique<TerminatedFramer>(kLength, "\r\n")) {}

std::optional<Reading> Es519xx::Decode(std::span<const std::uint8_t> f) const {
    if (f.size() != kLength || f[12] != '\r' || f[13] != '\n')
        return std::nullopt;
    for (int i = 0; i < 12; ++i)
        if (!IsFlagByte(f[i]))
            return std::nullopt;
    for (int i = 1; i <= 5; ++i)
        if (f[i] > '9')
            return std::nullopt;
    unsigned range = f[0] & 0x0F;
    if (range > 7 || (f[9] & 0x01) != 0 || (f[11] & 0x08) != 0)
        return std::nullopt;
    const Function* function = FunctionOf(f[6] & 0x0F);
    if (function == nullptr)
        return std::nullopt;

    const std::uint8_t status = f[7], opt1 = f[8], opt2 = f[9], opt3 = f[10], opt4 = f[11];
    const bool judge = (status & 0x08) != 0;
    const bool negative = (status & 0x04) != 0;
    const bool overload = (status & 0x01) != 0;
    const bool underload = (opt2 & 0x08) != 0;
    const bool vahz = (opt3 & 0x01) != 0;
    const bool vbar = (opt4 & 0x04) != 0;

    Annunciators a;
    a.Set(Annunciator::LowBattery, (status & 0x02) != 0);
    a.Set(Annunciator::Max, (opt1 & 0x08) != 0);
    a.Set(Annunciator::Min, (opt1 & 0x04) != 0);
    a.Set(Annunciator::Rel, (opt1 & 0x02) != 0);
    a.Set(Annunciator::PeakMax, (opt2 & 0x04) != 0);
    a.Set(Annunciator::PeakMin, (opt2 & 0x02) != 0);
    a.Set(Annunciator::DC, (opt3 & 0x08) != 0);
    a.Set(Annunciator::AC, (opt3 & 0x04) != 0);
    a.Set(Annunciator::Auto, (opt3 & 0x02) != 0);
    a.Set(Annunciator::Hold, (opt4 & 0x02) != 0);
    a.Set(Annunciator::LowPass, (opt4 & 0x01) != 0);
    a.Set(Annunciator::Diode, function->ranges == kDiode);
    a.Set(Annunciator::Beep, function->ranges == kContinuity);

    Unit unit = function->unit;
    Scale scale;
    bool frequencyMode = function->kind == Kind::Frequency || (vahz && function->takesVahz);
    if (vahz && !function->takesVahz)
        return std::nullopt;
    if (function->kind == Kind::NoScale) {
        return MakeReading(ReadingState::Blank, "", Unit::None, Prefix::None, a);
    } else if (frequencyMode && judge) {
        unit = Unit::Percent;
        scale = S(Prefix::None, 1);
    } else if (frequencyMode) {
        unit = Unit::Hertz;
        scale = kHertz[range];
    } else {
        const Scale* ranges =
            vbar && function->clampRanges ? function->clampRanges : function->ranges;
        scale = ranges[range];
    }
    if (!scale.valid)
        return std::nullopt;

    if (overload || underload)
        return MakeReading(ReadingState::Overload, overload ? "OL" : "UL", unit, scale.prefix, a);
    return MakeReading(ReadingState::Value, DigitText(f.subspan(1, 5), scale.decimals, negative),
                       unit, scale.prefix, a);
}

}  // namespace tessaro::protocols
