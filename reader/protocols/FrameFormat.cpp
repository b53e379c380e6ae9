#include "reader/protocols/FrameFormat.h"

#include <sstream>
#include <stdexcept>

namespace tessaro::frames {
namespace {

// The symbols UnitText names, in the order it names them.
constexpr std::string_view kUnitOrder[] = {"%", "F", "Ohm", "Hz", "V", "A", "AC", "DC"};

// Segment patterns, bit 0 = a ... bit 6 = g; -1 for a character that is no digit.
int DigitPattern(char c) {
    if (c >= '0' && c <= '9')
        return kDigitPatterns[c - '0'];
    if (c == '_')
        return 0;
    if (c == 'L')
        return kOverloadPattern;
    return -1;
}

constexpr void SetBit(Frame& frame, int byte, int bit) {
    frame[static_cast<std::size_t>(byte - 1)] |= static_cast<std::uint8_t>(1 << bit);
}

}  // namespace

const Symbol* FindSymbol(std::string_view name) {
    if (name == "delta")
        name = "d";
    for (const auto& s : kSymbols)
        if (s.name == name)
            return &s;
    return nullptr;
}

bool IsLit(const Cells& cells, std::string_view name) {
    const Symbol* s = FindSymbol(name);
    return s != nullptr && (cells[static_cast<std::size_t>(s->byte)] >> s->bit & 1) != 0;
}

int SegmentPattern(const Cells& cells, int position) {
    auto cell = [&cells](int index) -> int {
        return index >= 0 && index < 16 ? cells[static_cast<std::size_t>(index)] : 0;
    };
    int pattern = 0;
    for (int segment = 0; segment < 7; ++segment) {
        const SegmentBit& where = kSegmentBits[segment];
        pattern |= (cell(position + where.byte) >> where.bit & 1) << segment;
    }
    return pattern;
}

namespace {
constexpr Frame DefinedBits() {
    Frame bits{};
    bits.fill(0xF0);  // the position
    for (int digit = 0; digit < 4; ++digit) {
        SetBit(bits, DigitByte(digit), kPointBit);
        for (const SegmentBit& where : kSegmentBits)
            SetBit(bits, DigitByte(digit) + where.byte, where.bit);
    }
    for (const Symbol& s : kSymbols)
        SetBit(bits, s.byte, s.bit);
    return bits;
}
}  // namespace

constinit const Frame kDefinedBits = DefinedBits();

Frame Encode(const Display& display) {
    Frame frame{};
    for (int byte = 1; byte <= 14; ++byte)
        frame[static_cast<std::size_t>(byte - 1)] = static_cast<std::uint8_t>(byte << 4);

    std::string_view lcd = display.lcd;
    if (!lcd.empty() && lcd.front() == '-') {
        SetBit(frame, DigitByte(0), kPointBit);
        lcd.remove_prefix(1);
    }
    int digit = 0;
    bool pointPending = false;
    for (char c : lcd) {
        if (c == '.') {
            if (digit == 0 || digit == 4 || pointPending)
                throw std::invalid_argument("display \"" + display.lcd +
                                            "\": a decimal point stands only between digits");
            pointPending = true;
            continue;
        }
        int pattern = DigitPattern(c);
        if (pattern < 0 || digit == 4)
            throw std::invalid_argument("display \"" + display.lcd +
                                        "\": four digits of 0-9, _ or L expected");
        int first = DigitByte(digit);
        if (pointPending)
            SetBit(frame, first, kPointBit);
        pointPending = false;
        for (int segment = 0; segment < 7; ++segment)
            if (pattern >> segment & 1)
                SetBit(frame, first + kSegmentBits[segment].byte, kSegmentBits[segment].bit);
        ++digit;
    }
    if (digit != 4 || pointPending)
        throw std::invalid_argument("display \"" + display.lcd +
                                    "\": four digits of 0-9, _ or L expected");

    std::istringstream words(display.symbols);
    for (std::string word; words >> word;) {
        if (const Symbol* s = FindSymbol(word)) {
            SetBit(frame, s->byte, s->bit);
            continue;
        }
        // A word of prefix letters ("km").
        for (char letter : word) {
            const Symbol* s = FindSymbol(std::string_view(&letter, 1));
            if (s == nullptr || std::string_view("knumM").find(letter) == std::string_view::npos)
                throw std::invalid_argument("unknown display symbol \"" + word + "\"");
            SetBit(frame, s->byte, s->bit);
        }
    }
    return frame;
}

std::string UnitText(const Cells& cells) {
    std::string text;
    for (std::string_view name : kUnitOrder) {
        if (!IsLit(cells, name))
            continue;
        if (!text.empty())
            text += ' ';
        text += name;
    }
    return text;
}

}  // namespace tessaro::frames
