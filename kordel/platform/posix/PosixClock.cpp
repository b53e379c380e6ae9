#include "kordel/platform/posix/PosixClock.h"

#include <new>

#include "kordel/platform/posix/Monotonic.h"

namespace kordel::platform {

Clock& NativeClock() {
    // Built in place and never destroyed, as the serial devices are.
    alignas(posix::PosixClock) static unsigned char storage[sizeof(posix::PosixClock)];
    static posix::PosixClock* clock = new (storage) posix::PosixClock();
    return *clock;
}

}  // namespace kordel::platform

namespace kordel::platform::posix {

std::uint32_t PosixClock::TimeGetTime() {
    return MonotonicMs();
}

void PosixClock::BusyWait(std::uint32_t start, std::uint32_t ms) {
    // The counter rule ((reading - start) mod 2^32 >= ms) is the contract; waiting also for ms
    // of the underlying nanosecond clock since the call keeps a wait from ending early when it
    // starts late in a counter millisecond.
    const std::uint64_t begin = MonotonicNs();
    const std::uint64_t wanted = std::uint64_t{ms} * 1000000u;
    while (true) {
        const std::uint64_t now = MonotonicNs();
        const auto reading = static_cast<std::uint32_t>(now / 1000000u);
        if (static_cast<std::uint32_t>(reading - start) >= ms && now - begin >= wanted) {
            return;
        }
    }
}

}  // namespace kordel::platform::posix
