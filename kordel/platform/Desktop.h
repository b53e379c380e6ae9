// The platform layer's message box and keyboard: the Win32 user calls the library shows its
// messages and polls the keyboard with (MessageBoxA, GetKeyboardState, SetKeyboardState,
// GetTickCount, PeekMessageA with TranslateMessage and DispatchMessageA). An implementation is
// the system's (posix/: standard error and the controlling terminal; win32/) or the fake's
// (fake/); the library reaches it only through CurrentDesktop(). The keyboard calls of the
// library run these one at a time (interface/Keyboard.cpp).
#pragma once

#include <cstdint>

namespace kordel::platform {

class Desktop {
  public:
    virtual ~Desktop() = default;

    // Shows text under caption, modal to the calling thread's active window, with an OK button
    // and the information icon; returns when the user has closed it. Where there is no window
    // system, caption and text go to standard error as one line.
    virtual void ShowInformation(const char* caption, const char* text) = 0;

    // The calling thread's key-state table (GetKeyboardState / SetKeyboardState): one byte per
    // virtual-key code, non-zero while the key is down or toggled.
    static constexpr int kKeyCount = 256;
    using KeyTable = std::uint8_t[kKeyCount];
    virtual bool GetKeyboardState(KeyTable& keys) = 0;
    virtual bool SetKeyboardState(const KeyTable& keys) = 0;
    // The system's millisecond tick count (GetTickCount), 32 bits, differences modulo 2^32.
    virtual std::uint32_t GetTickCount() = 0;
    // Takes one message waiting in the calling thread's queue, for any window and of any kind,
    // and translates and dispatches it (PeekMessageA with PM_REMOVE, TranslateMessage,
    // DispatchMessageA). False, and nothing done, when the queue is empty. Key presses reach
    // the key-state table only through this.
    virtual bool DispatchNextMessage() = 0;
    // Starts feeding the key-state table from the user's keyboard where that needs setting up
    // (on POSIX: the controlling terminal, when standard input is one). Called by the exported
    // keyboard calls; idempotent. The default does nothing.
    virtual void WatchKeyboard() {}
};

// The desktop in use: the one selected, else the system's (NativeDesktop()).
Desktop& CurrentDesktop();
// Puts a desktop in place for all further calls; nullptr goes back to the system's. The caller
// keeps ownership. Returns the one selected before (nullptr: the system's).
Desktop* SelectDesktop(Desktop* desktop);
// The system's desktop, defined by posix/ or win32/.
Desktop& NativeDesktop();

}  // namespace kordel::platform
