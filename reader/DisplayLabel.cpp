#include "reader/DisplayLabel.h"

#include <span>
#include <vector>

#include "reader/protocols/Lcd14.h"

namespace tessaro {
namespace {

using protocols::Prefix;
using protocols::Unit;

std::string Label(std::string_view overload, std::span<const Prefix> prefixes,
                  std::span<const Unit> units, const protocols::Annunciators& annunciators,
                  LabelScript script) {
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
    std::string unit;  // the prefixes and the first unit, written together: "mV", "kMΩ"
    for (Prefix p : prefixes)
        unit += ascii ? protocols::PrefixName(p) : protocols::PrefixSymbol(p);
    if (!units.empty())
        unit += unitName(units.front());
    word(unit);
    for (Unit u : units.subspan(units.empty() ? 0 : 1))
        word(unitName(u));
    word(annunciators.Text());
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
    return Label(overload, prefixes, units, r.annunciators, script);
}

std::string FrameLabel(const std::optional<frames::Cells>& cells, LabelScript script) {
    if (!cells)
        return {};
    if (auto reading = protocols::Lcd14::DecodeCells(*cells))
        return ReadingLabel(reading, script);
    const auto lit = protocols::Lcd14::LitSymbols(*cells);
    return Label(lit.overload ? "OL" : "", lit.prefixes, lit.units, lit.annunciators, script);
}

}  // namespace tessaro
