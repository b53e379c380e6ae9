#include "tests/reader/protocols/FixtureTable.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace tessaro::protocols::testing {
namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

Prefix PrefixFrom(const std::string& text, const std::string& where) {
    for (Prefix p :
         {Prefix::None, Prefix::Nano, Prefix::Micro, Prefix::Milli, Prefix::Kilo, Prefix::Mega})
        if (PrefixName(p) == text)
            return p;
    throw std::runtime_error(where + ": unknown prefix \"" + text + "\"");
}

Unit UnitFrom(const std::string& text, const std::string& where) {
    for (int u = 0; u <= static_cast<int>(Unit::Hfe); ++u)
        if (UnitName(static_cast<Unit>(u)) == text)
            return static_cast<Unit>(u);
    throw std::runtime_error(where + ": unknown unit \"" + text + "\"");
}

}  // namespace

std::vector<FixtureRow> LoadFixture(const std::string& protocol) {
    std::string path = std::string(TESSARO_PROTOCOL_FIXTURES) + "/" + protocol + ".tsv";
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::vector<FixtureRow> rows;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        std::string where = protocol + ".tsv:" + std::to_string(number);
        auto f = SplitTabs(line);
        if (f.size() != 8)
            throw std::runtime_error(where + ": expected 8 fields, found " +
                                     std::to_string(f.size()));
        FixtureRow row;
        row.where = where;
        std::istringstream hex(f[0]);
        std::string token;
        while (hex >> token) {
            if (token.size() != 2 ||
                token.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
                throw std::runtime_error(where + ": bad hex token \"" + token + "\"");
            row.bytes.push_back(static_cast<std::uint8_t>(std::stoi(token, nullptr, 16)));
        }
        Reading& r = row.expected;
        if (f[1] == "value")
            r.state = ReadingState::Value;
        else if (f[1] == "overload")
            r.state = ReadingState::Overload;
        else if (f[1] == "blank")
            r.state = ReadingState::Blank;
        else
            throw std::runtime_error(where + ": unknown state \"" + f[1] + "\"");
        r.text = f[2];
        if (f[3] == "-") {
            if (r.state == ReadingState::Value)
                throw std::runtime_error(where + ": a value row needs a value");
            r.value = std::numeric_limits<double>::quiet_NaN();
        } else {
            std::size_t used = 0;
            r.value = std::stod(f[3], &used);
            if (used != f[3].size())
                throw std::runtime_error(where + ": bad value \"" + f[3] + "\"");
        }
        r.prefix = PrefixFrom(f[4], where);
        r.unit = UnitFrom(f[5], where);
        if (!Annunciators::Parse(f[6], r.annunciators))
            throw std::runtime_error(where + ": unknown annunciator in \"" + f[6] + "\"");
        row.source = f[7];
        rows.push_back(std::move(row));
    }
    if (rows.empty())
        throw std::runtime_error(path + " holds no rows");
    return rows;
}

std::vector<std::uint8_t> ReadBinary(const std::string& fileName) {
    std::string path = std::string(TESSARO_PROTOCOL_FIXTURES) + "/" + fileName;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tessaro::protocols::testing
