// The platform layer's millisecond counter and busy wait (timeGetTime), behind which the
// stopwatch, DELAY and every pause of the library run. An implementation is the system's
// (posix/, win32/) or the fake's virtual clock (fake/); the library reaches it only through
// CurrentClock(). Both operations may be called from any thread.
#pragma once

#include <cstdint>

namespace kordel::platform {

class Clock {
  public:
    virtual ~Clock() = default;

    // A 32-bit millisecond counter; differences are taken modulo 2^32.
    virtual std::uint32_t TimeGetTime() = 0;
    // Busy waits until (TimeGetTime() - start) mod 2^32 >= ms, reading the counter at least
    // once more. Never sleeps or yields (a fake advances its virtual clock instead).
    virtual void BusyWait(std::uint32_t start, std::uint32_t ms) = 0;
};

// The clock in use: the one selected, else the system's (NativeClock()).
Clock& CurrentClock();
// Puts a clock in place for all further calls; nullptr goes back to the system's. The caller
// keeps ownership. Returns the one selected before (nullptr: the system's).
Clock* SelectClock(Clock* clock);
// The system's clock, defined by posix/ or win32/.
Clock& NativeClock();

}  // namespace kordel::platform
