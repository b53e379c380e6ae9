// The Win32 clock: the multimedia counter timeGetTime, and a busy wait on it.
#pragma once

#include "kordel/platform/Clock.h"

namespace kordel::platform::win32 {

class Win32Clock : public Clock {
  public:
    std::uint32_t TimeGetTime() override;
    void BusyWait(std::uint32_t start, std::uint32_t ms) override;
};

}  // namespace kordel::platform::win32
