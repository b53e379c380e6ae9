// The protocol fixtures. Today's meter (lcd14) reads the shared table of real frames,
// tests/fixtures/meter-frames.tsv, through the fixture name "meter-frames"; the other protocols
// have one TSV file each in tests/fixtures/protocols/, named after it. A row of those is
//   hex  state  text  value  prefix  unit  annunciators  source
// hex: the frame's bytes as two-digit hex tokens; value "-" where the state has none; prefix
// and unit as PrefixName and UnitName write them; annunciators by name, blank-separated.
// Lines starting with "#" are comments. A malformed row throws, naming its file and line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reader/protocols/Reading.h"
#include "tests/support/FrameFixture.h"

namespace tessaro::protocols::testing {

struct FixtureRow {
    std::string where;  // file:line
    std::vector<std::uint8_t> bytes;
    Reading expected;
    std::string source;
};

std::vector<FixtureRow> LoadFixture(const std::string& fixture);

// The reading lcd14 must give for a row of the shared frame table, from its columns: the
// display (lcd), prefix, unit, ac_dc_rel and extra; the value is that of the reading text the
// window's decoder gives (the reading column). Nothing for a row that shows no reading the
// meter sends: bytes with a read time-out, lcd "*" (no display), more than one prefix or unit,
// more than one point, a blank digit inside the number.
std::optional<Reading> ExpectedReading(const frames::Row& row);

}  // namespace tessaro::protocols::testing
