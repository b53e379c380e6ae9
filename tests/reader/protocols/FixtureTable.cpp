#include "tests/reader/protocols/FixtureTable.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "reader/NumberText.h"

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

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The annunciators of the frame table's ac_dc_rel and extra columns; RS232 (the meter is
// sending) is none of a reading.
Annunciators AnnunciatorsFrom(const frames::Row& row) {
    struct Name {
        const char* word;
        Annunciator annunciator;
    };
    const Name names[] = {
        {"AC", Annunciator::AC},
        {"DC", Annunciator::DC},
        {"d", Annunciator::Rel},
        {"delta", Annunciator::Rel},
        {"AUTO", Annunciator::Auto},
        {"HOLD", Annunciator::Hold},
        {"diode", Annunciator::Diode},
        {"beep", Annunciator::Beep},
        {"lowbat", Annunciator::LowBattery},
    };
    Annunciators result;
    for (const auto& word : Words(row.acDcRel + " " + row.extra)) {
        bool known = word == "RS232";
        for (const Name& n : names) {
            if (word == n.word) {
                result.Set(n.annunciator);
                known = true;
            }
        }
        if (!known)
            throw std::runtime_error(row.id + ": unknown annunciator \"" + word + "\"");
    }
    return result;
}

std::vector<FixtureRow> TodaysMeterFrames() {
    std::vector<FixtureRow> rows;
    for (const auto& row : frames::MeterFrames()) {
        auto expected = ExpectedReading(row);
        if (!expected)
            continue;
        FixtureRow r;
        r.where = "meter-frames.tsv:" + std::to_string(row.line) + " (" + row.id + ")";
        r.bytes.assign(row.values.begin(), row.values.end());
        r.expected = *expected;
        r.source = row.id;
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace

std::optional<Reading> ExpectedReading(const frames::Row& row) {
    for (int v : row.values)
        if (v < 0)
            return std::nullopt;
    std::string lcd = row.display.lcd;
    auto prefixes = Words(row.prefix);
    auto units = Words(row.unit);
    if (lcd == "*" || prefixes.size() > 1 || units.size() > 1 ||
        (prefixes.size() == 1 && prefixes[0].size() > 1))
        return std::nullopt;
    Reading r;
    r.prefix = PrefixFrom(row.prefix, row.id);
    r.unit = UnitFrom(row.unit, row.id);
    r.annunciators = AnnunciatorsFrom(row);
    r.value = std::numeric_limits<double>::quiet_NaN();
    if (lcd.find('L') != std::string::npos) {
        r.state = ReadingState::Overload;
        r.text = "OL";
        return r;
    }
    std::string sign;
    if (!lcd.empty() && lcd.front() == '-') {
        sign = "-";
        lcd.erase(0, 1);
    }
    lcd.erase(0, lcd.find_first_not_of('_'));  // dark leading digits
    if (lcd.empty()) {
        r.state = ReadingState::Blank;
        return r;
    }
    if (lcd.find('_') != std::string::npos || lcd.find('.') != lcd.rfind('.'))
        return std::nullopt;
    r.state = ReadingState::Value;
    r.text = sign + (lcd.front() == '.' ? "0" : "") + lcd;
    r.value = LeadingNumber(row.reading);
    return r;
}

std::vector<FixtureRow> LoadFixture(const std::string& fixture) {
    if (fixture == "meter-frames")
        return TodaysMeterFrames();
    const std::string& protocol = fixture;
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

}  // namespace tessaro::protocols::testing
