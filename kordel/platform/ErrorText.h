// The reason the library gives for the last failed open, or for a port whose device went away,
// in words for the user (KORDEL_LastErrorText). Set by the backends, which know the system's
// answer, and by the serial code, which knows its own steps; process-wide like the rest of the
// library's state. A fixed buffer: setting it never allocates and never throws.
#pragma once

#include <cstddef>
#include <string_view>

namespace kordel::platform {

// Room for the text, its terminator included; a longer text is cut to fit.
inline constexpr std::size_t kErrorTextSize = 512;

void SetErrorText(std::string_view text);
void ClearErrorText();
// The text, empty when there is nothing to report.
std::string_view ErrorText();

}  // namespace kordel::platform
