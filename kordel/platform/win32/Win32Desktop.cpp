#include "kordel/platform/win32/Win32Desktop.h"

#include <windows.h>

#include <new>

namespace kordel::platform {

Desktop& NativeDesktop() {
    // Built in place and never destroyed, as the serial devices are.
    alignas(win32::Win32Desktop) static unsigned char storage[sizeof(win32::Win32Desktop)];
    static win32::Win32Desktop* desktop = new (storage) win32::Win32Desktop();
    return *desktop;
}

}  // namespace kordel::platform

namespace kordel::platform::win32 {

void Win32Desktop::ShowInformation(const char* caption, const char* text) {
    ::MessageBoxA(::GetActiveWindow(), text, caption, MB_OK | MB_ICONINFORMATION);
}

bool Win32Desktop::GetKeyboardState(KeyTable& keys) {
    return ::GetKeyboardState(keys) != FALSE;
}

bool Win32Desktop::SetKeyboardState(const KeyTable& keys) {
    // SetKeyboardState takes a non-const pointer but only reads the table.
    return ::SetKeyboardState(const_cast<BYTE*>(keys)) != FALSE;
}

std::uint32_t Win32Desktop::GetTickCount() {
    return ::GetTickCount();
}

bool Win32Desktop::DispatchNextMessage() {
    MSG message;
    if (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) == FALSE) {
        return false;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
    return true;
}

}  // namespace kordel::platform::win32
