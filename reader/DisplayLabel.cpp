#include "reader/DisplayLabel.h"

#include <span>
#include <vector>

#include "reader/protocols/Lcd14.h"

namespace tessaro {
namespace {

using protocols::Prefix;
using protocols::Unit;

// meterText: the meter's digits for the scale in parentheses ("" for none: the scale alone).
std::string Label(std::string_view overload, std::span<const Prefix> prefixes,
                  std::span<const Unit> units, const protocols::Annunciators& annunciators,
                  std::string_view meterText, LabelScript script) {
    const bool ascii = script == LabelScript::Ascii;
    std::string label;
    auto word = [&label](std::string_view text) {
        if (text.empty())
            return;
        if (!label.empty())
            label += ' ';
        label += text;
    };
    auto unitName = [ascii](Unit u) {
        return ascii ? protocols::UnitName(u) : protocols::UnitSymbol(u);
    };
    word(overload);
    for (Unit u : units)
        word(unitName(u));
    word(annunciators.Text());
    if (prefixes.empty())
        return label;
    std::string scale;
    for (char c : meterText) {
        if (c == '-' && !ascii)
            scale += "\u2212";
        else
            scale += c;
    }
    if (!scale.empty())
        scale += ' ';
    for (Prefix p : prefixes)
        scale += ascii ? protocols::PrefixName(p) : protocols::PrefixSymbol(p);
    if (!units.empty())
        scale += unitName(units.front());
    word("(" + scale + ")");
    return label;
}

}  // namespace

std::string ReadingLabel(const std::optional<protocols::Reading>& reading, LabelScript script) {
    if (!reading)
        return {};
    const protocols::Reading& r = *reading;
    std::string_view overload;
    if (r.state == protocols::ReadingState::Overload)
        overload = r.text.empty() ? std::string_view("OL") : std::string_view(r.text);
    std::vector<Prefix> prefixes;
    if (r.prefix != Prefix::None)
        prefixes.push_back(r.prefix);
    std::vector<Unit> units;
    if (r.unit != Unit::None)
        units.push_back(r.unit);
    return Label(overload, prefixes, units, r.annunciators, r.text, script);
}

std::string FrameLabel(const std::optional<frames::Cells>& cells, LabelScript script) {
    if (!cells)
        return {};
    if (auto reading = protocols::Lcd14::DecodeCells(*cells))
        return ReadingLabel(reading, script);
    const auto lit = protocols::Lcd14::LitSymbols(*cells);
    return Label(lit.overload ? "OL" : "", lit.prefixes, lit.units, lit.annunciators, "", script);
}

}  // namespace tessaro
