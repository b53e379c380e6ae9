// The monotonic clock, in nanoseconds and as the library's 32-bit millisecond counter.
#pragma once

#include <time.h>

#include <cstdint>

namespace kordel::platform::posix {

inline std::uint64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

inline std::uint32_t MonotonicMs() {
    return static_cast<std::uint32_t>(MonotonicNs() / 1000000u);
}

}  // namespace kordel::platform::posix
