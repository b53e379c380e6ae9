#include "kordel/platform/Clock.h"

#include <atomic>

namespace kordel::platform {

namespace {
std::atomic<Clock*> selected{nullptr};
}

Clock& CurrentClock() {
    Clock* clock = selected.load();
    return clock != nullptr ? *clock : NativeClock();
}

Clock* SelectClock(Clock* clock) {
    return selected.exchange(clock);
}

}  // namespace kordel::platform
