// The text of a CSV line as the series journal and the publisher's outbox write it: a field
// quoted where it must be, and a time stamp in ISO 8601 local time.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tessaro {

// The text as a CSV field: quoted when it holds a comma, a quotation mark, CR or LF, with every
// quotation mark doubled.
void AppendCsvField(std::string& line, std::string_view text);

// ISO 8601 local time with milliseconds and the offset from UTC: 2026-12-26T14:03:12.345+01:00.
void AppendIsoTime(std::string& line, std::chrono::system_clock::time_point time);

}  // namespace tessaro
