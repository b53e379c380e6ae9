#include "kordel/platform/win32/Win32Clock.h"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <new>

namespace kordel::platform {

Clock& NativeClock() {
    // Built in place and never destroyed, as the serial devices are.
    alignas(win32::Win32Clock) static unsigned char storage[sizeof(win32::Win32Clock)];
    static win32::Win32Clock* clock = new (storage) win32::Win32Clock();
    return *clock;
}

}  // namespace kordel::platform

namespace kordel::platform::win32 {

std::uint32_t Win32Clock::TimeGetTime() {
    return ::timeGetTime();
}

void Win32Clock::BusyWait(std::uint32_t start, std::uint32_t ms) {
    while (::timeGetTime() - start < ms) {
    }
}

}  // namespace kordel::platform::win32
