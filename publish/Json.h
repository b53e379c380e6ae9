// The JSON texts the publisher sends: strings escaped, numbers in the shortest form that reads
// back to the same double, whatever the locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaro::publish {

// Appends `text` as a JSON string, quotes included: '"' and '\' escaped, the control characters
// as \n, \r, \t, \b, \f or \u00XX, everything else (UTF-8 included) as it is. Bytes that are no
// valid UTF-8 become U+FFFD, so the payload is always valid JSON.
void AppendJsonString(std::string& out, std::string_view text);
// Appends the number in its shortest round-trip form ("-0.001234", "1e-09"); NaN and the
// infinities, which JSON cannot hold, and no value give null.
void AppendJsonNumber(std::string& out, std::optional<double> value);
// The shortest round-trip text of a finite number, "" for NaN or an infinity.
std::string NumberToText(double value);

}  // namespace tessaro::publish
