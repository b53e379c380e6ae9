// MES, the library's only message box. Not exported.
#pragma once

#include <cstdint>

namespace kordel {

// Shows text with the caption "KORDEL32.DLL V.1.22" and waits until it is closed; on Linux,
// where the library has no window toolkit, writes caption and text as one line to standard
// error. Always returns 1.
std::int32_t MES(const char* text);

}  // namespace kordel
