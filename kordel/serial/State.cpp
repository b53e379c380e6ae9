#include "kordel/serial/State.h"

namespace kordel {

platform::Handle COM = 0;
std::int32_t READTIME = 100;
std::int32_t READLENGTH = 14;
platform::Handle DMCOM[kSlotCount] = {};
std::int32_t DMOUT[kSlotCount] = {100, 100, 100, 100, 100, 100, 100, 100};
std::int32_t DMLEN[kSlotCount] = {14, 14, 14, 14, 14, 14, 14, 14};
std::uint32_t T0 = 0;
std::int32_t HARD = 0;

void ResetStateForTests() {
    COM = 0;
    READTIME = 100;
    READLENGTH = 14;
    for (int i = 0; i < kSlotCount; ++i) {
        DMCOM[i] = 0;
        DMOUT[i] = 100;
        DMLEN[i] = 14;
    }
    T0 = 0;
    HARD = 0;
}

}  // namespace kordel
