#include "tests/support/FrameFixture.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace tessaro::frames {
namespace {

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
            if (line != "id\thex\tlcd\tprefix\tunit\tac_dc_rel\textra\treading")
                throw std::runtime_error(path + ":" + std::to_string(number) +
                                         ": header id hex lcd prefix unit ac_dc_rel extra "
                                         "reading expected");
            header = true;
            continue;
        }
        auto fail = [&](const std::string& what) {
            return std::runtime_error(path + ":" + std::to_string(number) + " (" +
                                      (fields.empty() ? std::string() : fields[0]) + "): " + what);
        };
        if (fields.size() != 8)
            throw fail("8 tab-separated fields expected");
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
        row.prefix = fields[3];
        row.unit = fields[4];
        row.acDcRel = fields[5];
        row.extra = fields[6];
        row.display.symbols = row.prefix + " " + row.unit + " " + row.acDcRel + " " + row.extra;
        const std::string& reading = fields[7];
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

const std::vector<Row>& MeterFrames() {
    static const std::vector<Row> rows =
        LoadFrameTable(std::string(TESSARO_FIXTURES_DIR) + "/meter-frames.tsv");
    return rows;
}

const Row& MeterFrame(const std::string& id) {
    for (const auto& row : MeterFrames())
        if (row.id == id)
            return row;
    throw std::out_of_range("meter-frames.tsv has no frame " + id);
}

std::string StreamPath(const std::string& name) {
    return std::string(TESSARO_FIXTURES_DIR) + "/streams/" + name + ".tsv";
}

std::vector<std::uint8_t> StreamBytes(const std::string& name) {
    std::string path = std::string(TESSARO_FIXTURES_DIR) + "/streams/" + name + ".bin";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tessaro::frames
