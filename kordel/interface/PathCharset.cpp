/*
 * Rewrites the path within its own buffer, which CharToOemA permits; elsewhere does nothing.
 */
#include "kordel/interface/PathCharset.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kordel::box {

void ansiToOemInPlace(char* path) {
#ifdef _WIN32
    CharToOemA(path, path);
#else
    (void)path;
#endif
}

}  // namespace kordel::box
