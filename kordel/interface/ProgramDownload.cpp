// Program download to the controller boxes and the start of the downloaded program.
#include <cstdio>

#include "kordel/include/kordel.h"
#include "kordel/interface/BoxPort.h"

namespace {

using namespace kordel;
using namespace kordel::box;

// The download streams the file byte by byte; answers are read and ignored, so a silent box
// slows it to one byte per read time-out but does not stop it.
std::int32_t sendProgram(std::FILE* file) {
    std::int32_t sent = 0;
    unsigned char chunk[512];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        for (std::size_t i = 0; i < got; ++i) {
            EMPFANG();
            SENDE(1);
            SENDE(chunk[i]);
            if (sent < INT32_MAX)
                ++sent;
        }
    }
    return sent;
}

}  // namespace

extern "C" {

// Returns the number of program bytes sent (a non-negative value), -1 when the file cannot be
// opened.
std::int32_t KORDEL_CALL PROLADEN(const char* path) {
    if (path == nullptr)
        return -1;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return -1;
    SYSTEMRESET();
    if (HARD == kOrvat) {
        SENDE(96);
        SENDE(1);
        SENDE(0);
    } else if (HARD == kPalind) {
        SENDE(5);
        DELAY(4);
    }
    const std::int32_t sent = sendProgram(file);
    std::fclose(file);
    EMPFANG();
    SENDE(0);
    return sent;
}

std::int32_t KORDEL_CALL PROSTART() {
    if (HARD == kOrvat) {
        SENDE(97);
        SENDE(129);
        return SENDE(0);
    }
    if (HARD == kPalind) {
        const std::int32_t result = SENDE(6);
        DELAY(4);
        return result;
    }
    return -1;
}

}  // extern "C"
