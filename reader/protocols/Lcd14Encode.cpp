// lcd14 encoder: the reading's display and symbols through frames::Encode, the frame format's
// own encoder (reader/FrameFormat.h), so that the encoder and the decoders share one table.
#include <stdexcept>
#include <string>

#include "reader/protocols/FrameFormat.h"
#include "reader/protocols/Lcd14.h"
#include "reader/protocols/Lcd14Symbols.h"

namespace tessaro::protocols {
namespace {

// The display as frames::Encode writes it: the sign, four figures ("_" blank) with the points.
// A text of fewer figures stands right-aligned behind blank digits.
std::string DisplayOf(const Reading& r) {
    std::string shown = r.text;
    if (r.state == ReadingState::Overload)
        shown = "_.0L_";
    else if (r.state == ReadingState::Blank)
        shown = "____";
    std::string sign;
    if (!shown.empty() && shown.front() == '-') {
        sign = "-";
        shown.erase(0, 1);
    }
    std::size_t figures = 0;
    for (char& c : shown) {
        if (c == ' ')
            c = '_';
        if (c != '.')
            ++figures;
    }
    if (figures < 4)
        shown.insert(0, 4 - figures, '_');
    return sign + shown;
}

std::string SymbolsOf(const Reading& r) {
    std::string words;
    auto add = [&words](std::string_view name) {
        words += ' ';
        words += name;
    };
    for (const auto& p : lcd14::kPrefixSymbols)
        if (p.prefix == r.prefix)
            add(p.name);
    bool unitFound = r.unit == Unit::None;
    for (const auto& u : lcd14::kUnitSymbols) {
        if (u.unit == r.unit) {
            add(u.name);
            unitFound = true;
        }
    }
    if (!unitFound)
        throw std::invalid_argument("lcd14 has no unit " + std::string(UnitName(r.unit)));
    // Annunciators this frame has no bit for are not shown.
    for (const auto& a : lcd14::kAnnunciatorSymbols)
        if (r.annunciators.Has(a.annunciator))
            add(a.name);
    return words;
}

}  // namespace

Frame Lcd14::Encode(const Reading& r) const {
    frames::Frame frame;
    try {
        frame = frames::Encode({DisplayOf(r), SymbolsOf(r)});
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument("lcd14 cannot show \"" + r.text + "\": " + e.what());
    }
    return Frame(frame.begin(), frame.end());
}

}  // namespace tessaro::protocols
