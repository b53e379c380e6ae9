// One reading of one meter as the publisher takes it: what a live pass of the meter's reading
// loop produced, with the time its frame was read. The reading loops hand it over through
// ReadingSink; nothing here knows how the meter was read.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro::publish {

enum class ReadingStatus : std::uint8_t {
    Ok,
    Overload,  // the display showed OL: no number
    NoFrame,   // no frame within the read's time-outs
};
// "ok", "OL", "no frame".
std::string_view StatusWord(ReadingStatus status);
// The status of a word StatusWord gives; false for any other word.
bool ParseStatusWord(std::string_view word, ReadingStatus& status);

struct MeterReading {
    std::chrono::system_clock::time_point time;  // when the frame was read
    std::optional<double> value;                 // corrected, in the base unit; none without one
    std::optional<double> raw;                   // before the correction
    std::string unit;   // the base unit's symbol in UTF-8: "V", "A", "Ω", "Hz", "°C"; "" for none
    std::string label;  // the window's label under its display: "mV DC AUTO", "OL MΩ"
    ReadingStatus status = ReadingStatus::Ok;
};

// Where a meter's reading loop hands every reading. Called from that meter's reading thread.
class ReadingSink {
  public:
    virtual ~ReadingSink() = default;
    virtual void Take(const MeterReading& reading) = 0;
};

}  // namespace tessaro::publish
