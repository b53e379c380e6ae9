#include "kordel/interface/Keyboard.h"

#include <mutex>
#include <new>

#include "kordel.h"
#include "kordel/platform/Desktop.h"
#include "kordel/serial/ExportGuard.h"

namespace kordel {

namespace {

// One lock for the keyboard calls: the time of the last dispatch is shared by all threads, and
// so is the key-state table where the platform keeps one per process (POSIX). Recursive, since
// a message that a dispatch hands to a window procedure may call the library again.
// Built in place and never destroyed: the entry's clean-up at unload runs KBHIT after the
// library's static objects may have gone.
std::recursive_mutex& KeyboardLock() {
    alignas(std::recursive_mutex) static unsigned char storage[sizeof(std::recursive_mutex)];
    static std::recursive_mutex* lock = new (storage) std::recursive_mutex();
    return *lock;
}

// Low 16 bits of the tick count at the last dispatch.
std::uint16_t lastDispatch = 0;

constexpr std::uint16_t kDispatchInterval = 10;  // ms

std::uint16_t Tick16() {
    return static_cast<std::uint16_t>(platform::CurrentDesktop().GetTickCount() & 0xFFFFu);
}

// Clears every non-exempt byte of the key-state table; true when one of them was non-zero.
bool ClearKeys() {
    platform::Desktop& desktop = platform::CurrentDesktop();
    platform::Desktop::KeyTable keys = {};
    desktop.GetKeyboardState(keys);
    bool hit = false;
    for (int code = 0; code < platform::Desktop::kKeyCount; ++code) {
        if (IsExemptKey(code)) {
            continue;
        }
        if (keys[code] != 0) {
            hit = true;
        }
        keys[code] = 0;
    }
    desktop.SetKeyboardState(keys);
    return hit;
}

}  // namespace

bool IsExemptKey(int code) {
    switch (code) {
        case 1:    // VK_LBUTTON
        case 2:    // VK_RBUTTON
        case 16:   // VK_SHIFT
        case 20:   // VK_CAPITAL
        case 144:  // VK_NUMLOCK
        case 145:  // VK_SCROLL
            return true;
        default:
            return false;
    }
}

std::int32_t MSGPUMP() {
    const std::lock_guard<std::recursive_mutex> lock(KeyboardLock());
    const auto since = static_cast<std::uint16_t>(Tick16() - lastDispatch);
    if (since < kDispatchInterval) {
        return 0;
    }
    platform::Desktop& desktop = platform::CurrentDesktop();
    while (desktop.DispatchNextMessage()) {
    }
    lastDispatch = Tick16();
    return 1;
}

std::int32_t KbHit() {
    const std::lock_guard<std::recursive_mutex> lock(KeyboardLock());
    const bool hit = ClearKeys();
    MSGPUMP();
    return hit ? -1 : 0;
}

std::int32_t KbReset() {
    const std::lock_guard<std::recursive_mutex> lock(KeyboardLock());
    ClearKeys();
    return 0;
}

std::uint16_t LastDispatchForTests() {
    const std::lock_guard<std::recursive_mutex> lock(KeyboardLock());
    return lastDispatch;
}

void ResetKeyboardForTests() {
    const std::lock_guard<std::recursive_mutex> lock(KeyboardLock());
    lastDispatch = 0;
}

void WatchKeyboard() {
    const std::lock_guard<std::recursive_mutex> lock(KeyboardLock());
    platform::CurrentDesktop().WatchKeyboard();
}

}  // namespace kordel

extern "C" {

KORDEL_API std::int32_t KORDEL_CALL KBRESET(void) {
    return kordel::Guarded(0, [] {
        kordel::WatchKeyboard();
        return kordel::KbReset();
    });
}

KORDEL_API std::int32_t KORDEL_CALL KBHIT(void) {
    return kordel::Guarded(0, [] {
        kordel::WatchKeyboard();
        return kordel::KbHit();
    });
}

KORDEL_API std::int32_t KORDEL_CALL TASTE(void) {
    return kordel::Guarded(1, [] {
        kordel::WatchKeyboard();
        while (kordel::KbHit() == 0) {
        }
        return 1;
    });
}

}  // extern "C"
