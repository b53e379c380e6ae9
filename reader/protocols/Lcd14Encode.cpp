// lcd14 encoder, written from the frame table by segment letters (which segments light each
// figure), not from the decoder's patterns; see Lcd14.cpp for the layout.
#include <stdexcept>
#include <string>

#include "reader/protocols/Lcd14.h"

namespace tessaro::protocols {
namespace {

// The lit segments of each figure on a seven-segment display.
const char* SegmentsOf(char c) {
    switch (c) {
        case '0':
            return "abcdef";
        case '1':
            return "bc";
        case '2':
            return "abdeg";
        case '3':
            return "abcdg";
        case '4':
            return "bcfg";
        case '5':
            return "acdfg";
        case '6':
            return "acdefg";
        case '7':
            return "abc";
        case '8':
            return "abcdefg";
        case '9':
            return "abcdfg";
        case 'L':
            return "def";
        case ' ':
            return "";
        default:
            return nullptr;
    }
}

// A digit's first byte holds a f e in bits 0 1 2, its second b g c d in bits 0 1 2 3.
void Light(Frame& f, int firstByte, char segment) {
    switch (segment) {
        case 'a':
            f[firstByte - 1] |= 1;
            break;
        case 'f':
            f[firstByte - 1] |= 2;
            break;
        case 'e':
            f[firstByte - 1] |= 4;
            break;
        case 'b':
            f[firstByte] |= 1;
            break;
        case 'g':
            f[firstByte] |= 2;
            break;
        case 'c':
            f[firstByte] |= 4;
            break;
        case 'd':
            f[firstByte] |= 8;
            break;
    }
}

}  // namespace

Frame Lcd14::Encode(const Reading& r) const {
    Frame f(14);
    for (int i = 0; i < 14; ++i)
        f[i] = static_cast<std::uint8_t>((i + 1) << 4);

    std::string shown = r.text;
    if (r.state == ReadingState::Overload)
        shown = " .0L ";
    else if (r.state == ReadingState::Blank)
        shown = "    ";
    if (!shown.empty() && shown[0] == '-') {
        f[1] |= 8;
        shown.erase(0, 1);
    }
    // Split into four figures, each with the point that stands before it.
    std::string figures;
    std::string pointBefore;
    bool point = false;
    for (char c : shown) {
        if (c == '.') {
            point = true;
            continue;
        }
        figures += c;
        pointBefore += point ? '1' : '0';
        point = false;
    }
    while (figures.size() < 4) {
        figures.insert(figures.begin(), ' ');
        pointBefore.insert(pointBefore.begin(), '0');
    }
    if (figures.size() != 4 || point || pointBefore[0] == '1')
        throw std::invalid_argument("lcd14 shows four figures: \"" + r.text + "\"");
    for (int i = 0; i < 4; ++i) {
        const char* segments = SegmentsOf(figures[i]);
        if (segments == nullptr)
            throw std::invalid_argument("lcd14 cannot show \"" + r.text + "\"");
        int first = 2 + 2 * i;
        for (const char* s = segments; *s; ++s)
            Light(f, first, *s);
        if (pointBefore[i] == '1')
            f[first - 1] |= 8;
    }

    const Annunciators& a = r.annunciators;
    if (a.Has(Annunciator::AC))
        f[0] |= 8;
    if (a.Has(Annunciator::DC))
        f[0] |= 4;
    if (a.Has(Annunciator::Auto))
        f[0] |= 2;
    if (a.Has(Annunciator::Diode))
        f[9] |= 1;
    if (a.Has(Annunciator::Beep))
        f[10] |= 1;
    if (a.Has(Annunciator::Rel))
        f[11] |= 2;
    if (a.Has(Annunciator::Hold))
        f[11] |= 1;
    if (a.Has(Annunciator::LowBattery))
        f[12] |= 1;
    switch (r.prefix) {
        case Prefix::None:
            break;
        case Prefix::Micro:
            f[9] |= 8;
            break;
        case Prefix::Nano:
            f[9] |= 4;
            break;
        case Prefix::Kilo:
            f[9] |= 2;
            break;
        case Prefix::Milli:
            f[10] |= 8;
            break;
        case Prefix::Mega:
            f[10] |= 2;
            break;
    }
    switch (r.unit) {
        case Unit::None:
            break;
        case Unit::Farad:
            f[11] |= 8;
            break;
        case Unit::Ohm:
            f[11] |= 4;
            break;
        case Unit::Ampere:
            f[12] |= 8;
            break;
        case Unit::Volt:
            f[12] |= 4;
            break;
        case Unit::Hertz:
            f[12] |= 2;
            break;
        case Unit::Percent:
            f[10] |= 4;
            break;
        default:
            throw std::invalid_argument("lcd14 has no such unit");
    }
    return f;
}

}  // namespace tessaro::protocols
