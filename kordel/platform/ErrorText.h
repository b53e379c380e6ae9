// The reason the library gives for the last failed open, or for a port whose device went away,
// in words for the user (KORDEL_LastErrorText). Set by the backends, which know the system's
// answer, and by the serial code, which knows its own steps. Each thread has its own text, as
// each has its own errno: a thread that opens or reads a port finds the reason of its own call,
// whatever other threads do meanwhile. A fixed buffer: setting it never allocates and never
// throws.
#pragma once

#include <cstddef>
#include <string_view>

namespace kordel::platform {

// Room for the text, its terminator included; a longer text is cut to fit.
inline constexpr std::size_t kErrorTextSize = 512;

void SetErrorText(std::string_view text);
void ClearErrorText();
// The calling thread's text, empty when there is nothing to report.
std::string_view ErrorText();

}  // namespace kordel::platform
