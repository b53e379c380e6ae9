// The real meter frames of tests/fixtures/meter-frames.tsv (and any table of the same form),
// read strictly: a malformed row fails with its line and id. The decoder, reader, form, window
// and command-line tests take their frames from here, so every test sees the same captures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reader/protocols/FrameFormat.h"

namespace tessaro::frames {

// One row of a frame fixture file (tab-separated, header line first, "#" comments):
//   id  hex  lcd  prefix  unit  ac_dc_rel  extra  reading
// hex: 14 tokens, each two hex digits or "--" for a read time-out (-1). lcd "*" marks bytes
// that are no display (the encoding check skips them). prefix, unit, ac_dc_rel and extra: the
// symbols lit, by their names in FrameFormat.h; ac_dc_rel the AC, DC and delta annunciators,
// extra the others (AUTO RS232 diode beep HOLD lowbat). reading: the expected reading text in
// double quotes.
struct Row {
    int line = 0;
    std::string id;
    std::vector<int> values;  // 0..255, or -1 for a time-out
    std::string prefix, unit, acDcRel, extra;
    Display display;  // symbols = prefix, unit, ac_dc_rel and extra joined
    std::string reading;
};

// Reads a fixture file; throws std::runtime_error naming the line and id of a malformed row.
std::vector<Row> LoadFrameTable(const std::string& path);

// The rows of tests/fixtures/meter-frames.tsv, read once.
const std::vector<Row>& MeterFrames();
// The row with that id; throws std::out_of_range for an id the table lacks.
const Row& MeterFrame(const std::string& id);

// tests/fixtures/streams/NAME.tsv: a whole capture, one byte a line with its time.
std::string StreamPath(const std::string& name);
// The bytes of tests/fixtures/streams/NAME.bin, the same capture as NAME.tsv without the times;
// throws std::runtime_error when it cannot be read.
std::vector<std::uint8_t> StreamBytes(const std::string& name);

}  // namespace tessaro::frames
