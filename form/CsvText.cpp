#include "form/CsvText.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "form/platform/JournalFile.h"

namespace tessaro {

void AppendCsvField(std::string& line, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        line.append(text);
        return;
    }
    line.push_back('"');
    for (char c : text) {
        if (c == '"')
            line.push_back('"');
        line.push_back(c);
    }
    line.push_back('"');
}

void AppendIsoTime(std::string& line, std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    long millis = static_cast<long>(ms % 1000);
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const platform::LocalTime local = platform::LocalTimeAt(seconds);
    char text[64];
    std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local.fields);
    const long offset = local.utcOffsetMinutes;  // minutes east of UTC
    const long size = std::abs(offset);
    n += static_cast<std::size_t>(std::snprintf(text + n, sizeof text - n, ".%03ld%c%02ld:%02ld",
                                                millis, offset < 0 ? '-' : '+', size / 60,
                                                size % 60));
    line.append(text, n);
}

}  // namespace tessaro
