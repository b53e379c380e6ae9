// The logged-data text: one line per sample, time stamp, TAB, value text, CR LF.
#pragma once

#include <string>
#include <string_view>

namespace tessaro {

// Appends one line to the logged-data text. The text grows by a quarter of its size at a time
// (not by doubling), so a long series keeps its spare room, and so its memory per sample, small.
void AppendLoggedLine(std::string& text, std::string_view stamp, std::string_view value);

}  // namespace tessaro
