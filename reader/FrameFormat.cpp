#include "reader/FrameFormat.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tessaro::frames {
namespace {

// Byte (1..14) and bit of every symbol outside the digits.
struct Symbol {
    std::string_view name;
    int byte;
    int bit;
};
constexpr Symbol kSymbols[] = {
    {"AC", 1, 3}, {"DC", 1, 2}, {"u", 10, 3}, {"n", 10, 2},  {"k", 10, 1},
    {"m", 11, 3}, {"%", 11, 2}, {"M", 11, 1}, {"F", 12, 3},  {"Ohm", 12, 2},
    {"d", 12, 1}, {"A", 13, 3}, {"V", 13, 2}, {"Hz", 13, 1},
};
// The symbols UnitText names, in the order it names them.
constexpr std::string_view kUnitOrder[] = {"%", "F", "Ohm", "Hz", "V", "A", "AC", "DC"};

const Symbol* FindSymbol(std::string_view name) {
    if (name == "delta")
        name = "d";
    for (const auto& s : kSymbols)
        if (s.name == name)
            return &s;
    return nullptr;
}

// Segment patterns, bit 0 = a ... bit 6 = g.
int DigitPattern(char c) {
    static constexpr int kDigits[10] = {63, 6, 91, 79, 102, 109, 125, 7, 127, 111};
    if (c >= '0' && c <= '9')
        return kDigits[c - '0'];
    if (c == '_')
        return 0;
    if (c == 'L')
        return 8 | 16 | 32;  // d, e, f
    return -1;
}

void SetBit(Frame& frame, int byte, int bit) {
    frame[static_cast<std::size_t>(byte - 1)] |= static_cast<std::uint8_t>(1 << bit);
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

const Frame kDefinedBits = {0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0xFE, 0xFE, 0xFE, 0xFE, 0xF0};

Frame Encode(const Display& display) {
    Frame frame{};
    for (int byte = 1; byte <= 14; ++byte)
        frame[static_cast<std::size_t>(byte - 1)] = static_cast<std::uint8_t>(byte << 4);

    std::string_view lcd = display.lcd;
    if (!lcd.empty() && lcd.front() == '-') {
        SetBit(frame, 2, 3);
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
        int first = 2 + 2 * digit;
        if (pointPending)
            SetBit(frame, first, 3);
        pointPending = false;
        // a, f, e in bits 0, 1, 2 of the first byte; b, g, c, d in bits 0 to 3 of the second.
        if (pattern & 1)
            SetBit(frame, first, 0);
        if (pattern & 32)
            SetBit(frame, first, 1);
        if (pattern & 16)
            SetBit(frame, first, 2);
        if (pattern & 2)
            SetBit(frame, first + 1, 0);
        if (pattern & 64)
            SetBit(frame, first + 1, 1);
        if (pattern & 4)
            SetBit(frame, first + 1, 2);
        if (pattern & 8)
            SetBit(frame, first + 1, 3);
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

std::string UnitText(const std::array<std::uint8_t, 16>& cells) {
    std::string text;
    for (std::string_view name : kUnitOrder) {
        const Symbol* s = FindSymbol(name);
        if ((cells[static_cast<std::size_t>(s->byte)] >> s->bit & 1) == 0)
            continue;
        if (!text.empty())
            text += ' ';
        text += name;
    }
    return text;
}

std::vector<Row> LoadFrameTable(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path + ": cannot be read");
    std::vector<Row> rows;
    std::string line;
    int number = 0;
    bool header = false;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line.front() == '#')
            continue;
        auto fields = SplitTabs(line);
        if (!header) {
            if (line != "id\thex\tlcd\tprefix\tunit\tac_dc_rel\treading")
                throw std::runtime_error(path + ":" + std::to_string(number) +
                                         ": header id hex lcd prefix unit ac_dc_rel reading "
                                         "expected");
            header = true;
            continue;
        }
        auto fail = [&](const std::string& what) {
            return std::runtime_error(path + ":" + std::to_string(number) + " (" +
                                      (fields.empty() ? std::string() : fields[0]) + "): " + what);
        };
        if (fields.size() != 7)
            throw fail("7 tab-separated fields expected");
        Row row;
        row.line = number;
        row.id = fields[0];
        std::istringstream tokens(fields[1]);
        for (std::string token; tokens >> token;) {
            if (token == "--") {
                row.values.push_back(-1);
            } else if (token.size() == 2 && HexDigit(token[0]) >= 0 && HexDigit(token[1]) >= 0) {
                row.values.push_back(HexDigit(token[0]) * 16 + HexDigit(token[1]));
            } else {
                throw fail("bad byte \"" + token + "\" (two hex digits or -- expected)");
            }
        }
        if (row.values.size() != 14)
            throw fail("14 bytes expected");
        row.display.lcd = fields[2];
        row.display.symbols = fields[3] + " " + fields[4] + " " + fields[5];
        const std::string& reading = fields[6];
        if (reading.size() < 2 || reading.front() != '"' || reading.back() != '"')
            throw fail("reading must stand in double quotes");
        row.reading = reading.substr(1, reading.size() - 2);
        if (row.display.lcd != "*") {
            try {
                Encode(row.display);
            } catch (const std::invalid_argument& e) {
                throw fail(e.what());
            }
        }
        rows.push_back(std::move(row));
    }
    if (!header)
        throw std::runtime_error(path + ": no header line");
    return rows;
}

}  // namespace tessaro::frames
