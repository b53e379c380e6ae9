#include "tools/sim/FrameSource.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "reader/protocols/Registry.h"

namespace tessaro::sim {
namespace {

constexpr protocols::Unit kUnits[] = {
    protocols::Unit::Volt,    protocols::Unit::Ampere,     protocols::Unit::Ohm,
    protocols::Unit::Farad,   protocols::Unit::Hertz,      protocols::Unit::Percent,
    protocols::Unit::Celsius, protocols::Unit::Fahrenheit, protocols::Unit::DecibelMilliwatt,
    protocols::Unit::Hfe,
};
constexpr protocols::Prefix kPrefixes[] = {
    protocols::Prefix::Nano, protocols::Prefix::Micro, protocols::Prefix::Milli,
    protocols::Prefix::Kilo, protocols::Prefix::Mega,
};

double DemoVolts(double seconds) {
    const double kPi = 3.14159265358979323846;
    return 2.5 + 2.0 * std::sin(2 * kPi * seconds / 60.0);
}

std::string Formatted(const std::string& form, double value) {
    char text[48];
    std::snprintf(text, sizeof text, form.c_str(), value);
    return text;
}

protocols::Reading DemoReading(const std::string& form, double seconds) {
    return protocols::MakeReading(protocols::ReadingState::Value,
                                  Formatted(form, DemoVolts(seconds)), protocols::Unit::Volt,
                                  protocols::Prefix::None, {protocols::Annunciator::DC});
}

}  // namespace

protocols::Reading ParseReading(const frames::Display& display) {
    using protocols::ReadingState;
    protocols::Unit unit = protocols::Unit::None;
    protocols::Prefix prefix = protocols::Prefix::None;
    protocols::Annunciators annunciators;
    std::size_t pos = 0;
    const std::string& symbols = display.symbols;
    while (pos < symbols.size()) {
        if (symbols[pos] == ' ') {
            ++pos;
            continue;
        }
        std::size_t end = symbols.find(' ', pos);
        if (end == std::string::npos)
            end = symbols.size();
        const std::string word = symbols.substr(pos, end - pos);
        pos = end;
        bool known = false;
        for (auto u : kUnits)
            if (protocols::UnitName(u) == word)
                unit = u, known = true;
        for (auto p : kPrefixes)
            if (protocols::PrefixName(p) == word)
                prefix = p, known = true;
        protocols::Annunciators one;
        if (word == "delta") {
            annunciators.Set(protocols::Annunciator::Rel);
            known = true;
        } else if (protocols::Annunciators::Parse(word, one)) {
            for (std::size_t i = 0; i < static_cast<std::size_t>(protocols::Annunciator::Count_);
                 ++i)
                if (one.Has(static_cast<protocols::Annunciator>(i)))
                    annunciators.Set(static_cast<protocols::Annunciator>(i));
            known = true;
        }
        if (!known)
            throw std::invalid_argument(
                "symbol \"" + word +
                "\": a prefix n u m k M, a unit V A Ohm F Hz % degC degF dBm hFE, or an "
                "annunciator AC DC AUTO MANU HOLD REL (delta) MIN MAX PMIN PMAX DIODE BEEP "
                "LOWBAT APO LPF expected");
    }
    const std::string& text = display.lcd;
    ReadingState state = ReadingState::Value;
    if (text == "OL" || text == "UL" || text == "LO" || text == "HI")
        state = ReadingState::Overload;
    else if (text.empty())
        state = ReadingState::Blank;
    double value = 0;
    if (state == ReadingState::Value && !protocols::DisplayValue(text, prefix, value))
        throw std::invalid_argument("display \"" + text +
                                    "\": a number as the meter shows it (-1.234), or OL expected");
    return protocols::MakeReading(state, text, unit, prefix, annunciators);
}

FrameSource::FrameSource(const Options& options) : options_(options), random_(options.seed) {
    if (options_.meter != protocols::kDefaultMeter) {
        protocol_ = protocols::MakeProtocol(options_.meter);
        if (!protocol_)
            throw std::invalid_argument("no meter named \"" + options_.meter + "\"");
    }
    if (options_.mode == Options::Mode::Fixed) {
        // A display the meter cannot show fails here.
        if (protocol_) {
            fixed_ = protocol_->Encode(ParseReading(options_.display));
        } else {
            const frames::Frame frame = frames::Encode(options_.display);
            fixed_.assign(frame.begin(), frame.end());
        }
    }
    if (protocol_ && options_.mode == Options::Mode::Demo) {
        // The demo's digits in the first form the meter shows at both ends of its swing.
        for (const char* form : {"%.3f", "%.4f", "%06.3f", "%06.4f"}) {
            try {
                protocol_->Encode(DemoReading(form, 45));  // 0.500 V
                protocol_->Encode(DemoReading(form, 15));  // 4.500 V
                demoForm_ = form;
                break;
            } catch (const std::invalid_argument&) {
            }
        }
        if (demoForm_.empty())
            throw std::invalid_argument("meter " + options_.meter + " cannot show the demo volts");
    }
}

FrameSource::~FrameSource() = default;

frames::Display FrameSource::DemoDisplay(double seconds) {
    long millivolts = std::lround(DemoVolts(seconds) * 1000);
    char lcd[48];
    std::snprintf(lcd, sizeof lcd, "%ld.%03ld", millivolts / 1000, millivolts % 1000);
    return {lcd, "V DC"};
}

std::vector<std::uint8_t> FrameSource::FrameAt(double seconds) const {
    if (options_.mode == Options::Mode::Fixed)
        return fixed_;
    if (protocol_)
        return protocol_->Encode(DemoReading(demoForm_, seconds));
    const frames::Frame frame = frames::Encode(DemoDisplay(seconds));
    return {frame.begin(), frame.end()};
}

std::vector<std::uint8_t> FrameSource::Next(long index, double seconds) {
    if (options_.mode == Options::Mode::Silent)
        return {};
    std::vector<std::uint8_t> bytes = FrameAt(seconds);
    long number = index + 1;
    if (options_.cutEvery > 0 && number % options_.cutEvery == 0)
        bytes.resize(std::uniform_int_distribution<std::size_t>(1, bytes.size() - 1)(random_));
    if (options_.noiseEvery > 0 && number % options_.noiseEvery == 0) {
        // On a line of 7-bit characters noise is 7-bit characters too, which only the frame
        // sync and check can tell from the meter's.
        const int top = protocol_ && protocol_->Settings().dataBits == 7 ? 127 : 255;
        int count = std::uniform_int_distribution<int>(1, 5)(random_);
        std::uniform_int_distribution<int> byte(0, top);
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<std::uint8_t>(byte(random_)));
    }
    return bytes;
}

}  // namespace tessaro::sim
