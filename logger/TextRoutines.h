// Module StringLIB1: small text routines with 1-based character positions, on which the
// decimal-comma option of the clipboard copy rests.
//
// Positions, lengths and counts are 64-bit, so a text of any length (a day-long series is
// many megabytes) is handled whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaro::StringLIB1 {

// text without the `count` characters that begin at position `start`; with keepLength, blanks
// are appended up to the length the text had on entry. A start below 1 counts as 1, a negative
// count as 0.
std::string DeleteChars(std::string_view text, std::int64_t start, std::int64_t count,
                        bool keepLength);

// text with `insertion` placed before the character at position `start` (after the last
// character when start lies beyond the end); with keepLength, the result is cut to the length
// the text had on entry. A start below 1 counts as 1.
std::string InsertText(std::string_view text, std::string_view insertion, std::int64_t start,
                       bool keepLength);

// text with every occurrence of `find` replaced by `replacement`, searching on behind each
// inserted replacement (so a replacement that contains `find` is not replaced again). Runs in
// time linear in the length of the text. An empty `find` matches nothing.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);

}  // namespace tessaro::StringLIB1
