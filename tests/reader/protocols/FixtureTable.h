// The protocol fixtures: one TSV file per protocol in fixtures/, named after it. A row is
//   hex  state  text  value  prefix  unit  annunciators  source
// hex: the frame's bytes as two-digit hex tokens; value "-" where the state has none; prefix
// and unit as PrefixName and UnitName write them; annunciators by name, blank-separated.
// Lines starting with "#" are comments. A malformed row throws, naming its file and line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reader/protocols/Reading.h"

namespace tessaro::protocols::testing {

struct FixtureRow {
    std::string where;  // file:line
    std::vector<std::uint8_t> bytes;
    Reading expected;
    std::string source;
};

std::vector<FixtureRow> LoadFixture(const std::string& protocol);
std::vector<std::uint8_t> ReadBinary(const std::string& fileName);

}  // namespace tessaro::protocols::testing
