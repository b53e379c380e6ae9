// The library's process-wide state, under its documented names. Plain globals without locks:
// the library is used from one thread at a time. Values at load are those given here.
#pragma once

#include <cstdint>

#include "kordel/platform/Types.h"

namespace kordel {

inline constexpr int kSlotCount = 8;  // indexed ports 0 to 7

extern platform::Handle COM;                // open single port, 0 = none
extern std::int32_t READTIME;               // time-out T of the single port, ms (100)
extern std::int32_t READLENGTH;             // bytes STRREAD collects (14)
extern platform::Handle DMCOM[kSlotCount];  // open indexed ports, 0 = empty slot
extern std::int32_t DMOUT[kSlotCount];      // time-out T of each slot, ms (100)
extern std::int32_t DMLEN[kSlotCount];      // bytes IX_STRREAD collects per slot (14)
extern std::uint32_t T0;                    // stopwatch start, counter ms (0)
extern std::int32_t HARD;                   // selected interface type, 0 = simulation mode

// Puts every value back to its value at load (for tests; no port is closed).
void ResetStateForTests();

}  // namespace kordel
