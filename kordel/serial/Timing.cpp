// The millisecond busy wait and the stopwatch, on the platform's 32-bit millisecond counter.
// Differences are taken modulo 2^32 (unsigned arithmetic), so they hold across the wrap. T0 is
// one atomic value: a TIMEINIT on any thread restarts the stopwatch for every thread.
#include "kordel.h"
#include "kordel/platform/Clock.h"
#include "kordel/serial/State.h"

using kordel::platform::CurrentClock;

extern "C" {

void KORDEL_CALL DELAY(uint32_t ms) {
    kordel::platform::Clock& clock = CurrentClock();
    clock.BusyWait(clock.TimeGetTime(), ms);
}

int32_t KORDEL_CALL TIMEREAD(void) {
    return static_cast<int32_t>(CurrentClock().TimeGetTime() - kordel::T0);
}

int32_t KORDEL_CALL TIMEINIT(void) {
    const uint32_t start = CurrentClock().TimeGetTime();
    kordel::T0 = start;
    return static_cast<int32_t>(start);
}

double KORDEL_CALL TIME(void) {
    const uint32_t elapsed = CurrentClock().TimeGetTime() - kordel::T0;
    return static_cast<double>(elapsed) * 0.001;
}

}  // extern "C"
