// UT71x decoder.
//
// Sources: the sigrok wiki page "UNI-T UT71x series" (2400 7O1, the 11-byte layout, and that
// the vendor descriptions open the port as 8N1 and are partly wrong); Conrad's protocol
// description for the Voltcraft VC-920/VC-940 ("Information R2", the function codes); frames
// captured from UT71B/C/D/E and UT804 meters with the display noted beside each (heha's
// UT71BCDE.log and UT804.log, as listed in the QtDMM project's protocol notes, vc940.yaml),
// which give the ranges, the state bits and the OL/HI/LO forms below.
//
//  bytes 0..4  five digits, most significant first: '0'..'9', ':' blank, '<' L, '?' H
//              (".0L" is ::0<:, "LO" :<0::, "HI" :?1::); blanks only after the digits when
//              the meter shows four
//  byte  5     range: 0x30 + 0..7
//  byte  6     function: 0x30 + code: 0 AC mV, 1 DC V, 2 AC V, 3 DC mV, 4 Ω, 5 F, 6 °C, 7 µA,
//              8 mA, 9 A (10 A input), A continuity, B diode, C Hz, D °F, E power (UT71E),
//              F % of 4-20 mA
//  byte  7     state 1: 0x30 | bit0 AC, bit1 DC as well (AC+DC)
//  byte  8     state 2: 0x30 | bit0 AUTO, bit1 MANU, bit2 minus (in the Hz function: duty
//              cycle, the display in %)
//  bytes 9,10  CR LF
//
// Where the documents are silent: power (E) and the 4-20 mA percentage (F) have no documented
// scale, so their values decode as a blank reading; their OL/HI/LO forms still read as OL.
#include "reader/protocols/Ut71x.h"

#include <string>

#include "reader/protocols/Framing.h"
#include "reader/protocols/Range.h"

namespace tessaro::protocols {
namespace {

constexpr std::size_t kLength = 11;

// The tables give a range by how many of the five digits stand before the point (5: none).
constexpr int kDigits = 5;
using Scale = Range;
constexpr Range S(Prefix p, int integerDigits) {
    return MakeRange(p, kDigits - integerDigits);
}
using P = Prefix;

constexpr Ranges kVolt = {{}, S(P::None, 1), S(P::None, 2), S(P::None, 3), S(P::None, 4)};
constexpr Ranges kMilliVolt = {S(P::Milli, 3)};
constexpr Ranges kOhm = {
    {}, S(P::None, 3), S(P::Kilo, 1), S(P::Kilo, 2), S(P::Kilo, 3), S(P::Mega, 1), S(P::Mega, 2)};
constexpr Ranges kFarad = {{},
                           S(P::Nano, 2),
                           S(P::Nano, 3),
                           S(P::Micro, 1),
                           S(P::Micro, 2),
                           S(P::Micro, 3),
                           S(P::Milli, 1),
                           S(P::Milli, 2)};
constexpr Ranges kTemperature = {S(P::None, 4)};
constexpr Ranges kMicroAmp = {S(P::Micro, 3), S(P::Micro, 4)};
constexpr Ranges kMilliAmp = {S(P::Milli, 2), S(P::Milli, 3)};
constexpr Ranges kAmp = {{}, S(P::None, 2)};
constexpr Ranges kContinuity = {S(P::None, 3)};
constexpr Ranges kDiode = {S(P::None, 1)};
constexpr Ranges kHertz = {S(P::None, 2), S(P::None, 3), S(P::Kilo, 1), S(P::Kilo, 2),
                           S(P::Kilo, 3), S(P::Mega, 1), S(P::Mega, 2), S(P::Mega, 3)};
constexpr Ranges kNoScale = {S(P::None, 5), S(P::None, 5), S(P::None, 5), S(P::None, 5),
                             S(P::None, 5), S(P::None, 5), S(P::None, 5), S(P::None, 5)};

struct Function {
    Unit unit;
    const Scale* ranges;
    enum Coupling { Neither, DcUnlessAc, AlwaysAc } coupling;
    bool hasValue;
};

const Function kFunctions[16] = {
    {Unit::Volt, kMilliVolt, Function::AlwaysAc, true},         // 0 AC mV
    {Unit::Volt, kVolt, Function::DcUnlessAc, true},            // 1 DC V
    {Unit::Volt, kVolt, Function::AlwaysAc, true},              // 2 AC V
    {Unit::Volt, kMilliVolt, Function::DcUnlessAc, true},       // 3 DC mV
    {Unit::Ohm, kOhm, Function::Neither, true},                 // 4
    {Unit::Farad, kFarad, Function::Neither, true},             // 5
    {Unit::Celsius, kTemperature, Function::Neither, true},     // 6
    {Unit::Ampere, kMicroAmp, Function::DcUnlessAc, true},      // 7
    {Unit::Ampere, kMilliAmp, Function::DcUnlessAc, true},      // 8
    {Unit::Ampere, kAmp, Function::DcUnlessAc, true},           // 9
    {Unit::Ohm, kContinuity, Function::Neither, true},          // A
    {Unit::Volt, kDiode, Function::Neither, true},              // B
    {Unit::Hertz, kHertz, Function::Neither, true},             // C
    {Unit::Fahrenheit, kTemperature, Function::Neither, true},  // D
    {Unit::None, kNoScale, Function::Neither, false},           // E power
    {Unit::Percent, kNoScale, Function::Neither, false},        // F 4-20 mA
};

}  // namespace

Ut71x::Ut71x()
    : Protocol(
          "ut71x", "UNI-T UT71x type, 11 bytes at 2400 7O1 (UT71A-E, Voltcraft VC-920/940/960)",
          SerialSettings{2400, 'O', 7, 1}, std::make_unique<TerminatedFramer>(kLength, "\r\n")) {}

std::optional<Reading> Ut71x::Decode(std::span<const std::uint8_t> f) const {
    if (f.size() != kLength || f[9] != '\r' || f[10] != '\n')
        return std::nullopt;
    for (int i = 0; i < 9; ++i)
        if ((f[i] & 0xF0) != 0x30)
            return std::nullopt;
    unsigned range = f[5] & 0x0F, code = f[6] & 0x0F;
    if (range > 7)
        return std::nullopt;
    const Function& function = kFunctions[code];
    const std::uint8_t state1 = f[7], state2 = f[8];

    Annunciators a;
    // Functions without coupling (Ω, F, Hz, ...) leave the AC and DC bits unread.
    bool coupled = function.coupling != Function::Neither;
    bool ac = coupled && ((state1 & 0x01) != 0 || function.coupling == Function::AlwaysAc);
    bool dc =
        coupled && ((state1 & 0x02) != 0 || (function.coupling == Function::DcUnlessAc && !ac));
    a.Set(Annunciator::AC, ac);
    a.Set(Annunciator::DC, dc);
    a.Set(Annunciator::Auto, (state2 & 0x01) != 0);
    a.Set(Annunciator::Manual, (state2 & 0x02) != 0);
    a.Set(Annunciator::Diode, code == 0xB);
    a.Set(Annunciator::Beep, code == 0xA);
    bool minus = (state2 & 0x04) != 0;

    Unit unit = function.unit;
    Scale scale = function.ranges[range];
    if (code == 0xC && minus) {  // duty cycle
        unit = Unit::Percent;
        scale = S(P::None, 3);
        minus = false;
    }
    if (!scale.valid)
        return std::nullopt;

    // The digits: a number, or one of the words OL, LO, HI.
    std::string shown;
    for (int i = 0; i < 5; ++i) {
        switch (f[i]) {
            case ':':
                shown += ' ';
                break;
            case '<':
                shown += 'L';
                break;
            case '?':
                shown += 'H';
                break;
            default:
                if (f[i] > '9')
                    return std::nullopt;
                shown += static_cast<char>(f[i]);
        }
    }
    if (shown.find_first_of("LH") != std::string::npos) {
        std::string word;
        for (char c : shown)
            if (c != ' ')
                word += c;
        if (word == "0L")
            word = "OL";
        else if (word == "L0")
            word = "LO";
        else if (word == "H1")
            word = "HI";
        else
            return std::nullopt;
        return MakeReading(ReadingState::Overload, word, unit, scale.prefix, a);
    }
    auto used = shown.find_last_not_of(' ');
    if (used == std::string::npos || used < 3 || shown.find(' ') < used)
        return std::nullopt;  // blanks only after four or five digits
    if (!function.hasValue)
        return MakeReading(ReadingState::Blank, "", unit, Prefix::None, a);
    std::string text = minus ? "-" : "";
    for (std::size_t i = 0; i <= used; ++i) {
        if (static_cast<int>(i) == kDigits - scale.decimals)
            text += '.';
        text += shown[i];
    }
    return MakeReading(ReadingState::Value, text, unit, scale.prefix, a);
}

}  // namespace tessaro::protocols
