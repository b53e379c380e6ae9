// The library's process-wide state apart from the ports (each port, the single one and the
// eight slots, keeps its own handle, time-out and read length: serial/Port.h). Values at load
// are those given here. Both values are atomic: any thread may read or set them.
#pragma once

#include <atomic>
#include <cstdint>

namespace kordel {

inline constexpr int kSlotCount = 8;  // indexed ports 0 to 7

extern std::atomic<std::uint32_t> T0;   // stopwatch start, counter ms (0)
extern std::atomic<std::int32_t> HARD;  // selected interface type, 0 = simulation mode

// Puts every value back to its value at load, the ports' time-outs and read lengths too, and
// forgets their handles (for tests; no port is closed).
void ResetStateForTests();

}  // namespace kordel
