// The millisecond busy wait and the stopwatch, on the platform's 32-bit millisecond counter.
// Differences are taken modulo 2^32 (unsigned arithmetic), so they hold across the wrap. T0 is
// one atomic value: a TIMEINIT on any thread restarts the stopwatch for every thread. A reading
// loads T0 before it reads the counter, so a TIMEINIT of another thread in between cannot give a
// start later than the reading (a negative difference, that is a reading of about 49 days).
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
    const uint32_t start = kordel::T0.load();
    return static_cast<int32_t>(CurrentClock().TimeGetTime() - start);
}

int32_t KORDEL_CALL TIMEINIT(void) {
    const uint32_t start = CurrentClock().TimeGetTime();
    kordel::T0 = start;
    return static_cast<int32_t>(start);
}

double KORDEL_CALL TIME(void) {
    const uint32_t start = kordel::T0.load();
    const uint32_t elapsed = CurrentClock().TimeGetTime() - start;
    return static_cast<double>(elapsed) * 0.001;
}

}  // extern "C"
