// The POSIX clock: the monotonic clock's milliseconds as the 32-bit counter, and a busy wait on
// it.
#pragma once

#include "kordel/platform/Clock.h"

namespace kordel::platform::posix {

class PosixClock : public Clock {
  public:
    std::uint32_t TimeGetTime() override;
    void BusyWait(std::uint32_t start, std::uint32_t ms) override;
};

}  // namespace kordel::platform::posix
