// The fixed texts of the library frame.
#pragma once

#include "kordel/serial/Version.h"

namespace kordel {

// Caption of every message box of the library.
inline constexpr const char kCaption[] = "KORDEL32.DLL V." KORDEL_VERSION_TEXT;
// The version message: its first line, a line feed, and the maker's notice.
inline constexpr const char kVersionMessage[] = "Version " KORDEL_VERSION_TEXT "\n" KORDEL_NOTICE;
// The version as a number (1.22 gives 122).
inline constexpr int kVersionNumber = KORDEL_VERSION_NUMBER;

}  // namespace kordel
