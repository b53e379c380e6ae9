#include "kordel/serial/Mes.h"

#include <cstdio>

namespace kordel {

std::int32_t MES(const char* text) {
    std::fputs("KORDEL32.DLL V.1.22: ", stderr);
    for (const char* c = text != nullptr ? text : ""; *c != 0; ++c) {
        std::fputc(*c == '\n' ? ' ' : *c, stderr);
    }
    std::fputc('\n', stderr);
    return 1;
}

}  // namespace kordel
