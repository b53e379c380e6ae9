// The platform layer: one interface whose operations stand in for the Win32 calls the library
// is written against. A backend implements it (posix/ on Linux, win32/ on Windows, fake/ in
// tests); the library reaches it only through Current(), so a test can put a fake in place.
//
// Every operation keeps the result convention of its Win32 namesake: true for success, false
// for failure; a failing call changes nothing the caller can see except what is documented.
//
// Threads: the native backends may be called from any thread, and calls on different handles
// never wait for each other. The serial code runs the calls on one handle one at a time, except
// AbortTransfers, which comes from another thread while a transfer waits. The fake backend is
// for one thread.
#pragma once

#include <cstdint>

#include "kordel/platform/Types.h"

namespace kordel::platform {

class Backend {
  public:
    virtual ~Backend() = default;

    // --- Serial devices (CreateFileA ... CloseHandle) ---------------------------------------

    // CreateFileA(name, read|write, no sharing, OPEN_EXISTING): opens the named device
    // exclusively; no other handle, in this process or another, may hold it meanwhile.
    // Returns a handle, or kInvalidHandle when the device is missing, not a serial port, or held;
    // then the reason is in ErrorText() (ErrorText.h). A backend that finds a device gone under
    // an open handle also says so there.
    virtual Handle OpenDevice(const char* name) = 0;
    // Closes a handle that OpenDevice gave; false (and nothing done) for any other value. A
    // handle's value is not handed out again while the process may still hold it.
    virtual bool CloseHandle(Handle h) = 0;
    // Ends the transfer that another thread runs on h now, as a time-out with what came so far,
    // and makes every later one on h end so at once, until h is closed (CancelIoEx). Called
    // right before h is closed, so that the close need not wait for the transfer's time-out.
    // The default does nothing (the transfer then runs to its time-out).
    virtual void AbortTransfers(Handle) {}
    // Clears a pending line-error state.
    virtual bool ClearCommError(Handle h) = 0;
    virtual bool GetCommState(Handle h, Dcb& dcb) = 0;
    // BuildCommDCBA: applies a mode text to dcb; false (dcb unchanged) when it is not accepted.
    // The default is the portable parser of ModeText.h.
    virtual bool BuildCommDcb(const char* mode, Dcb& dcb);
    virtual bool SetCommState(Handle h, const Dcb& dcb) = 0;
    virtual bool SetCommTimeouts(Handle h, const CommTimeouts& timeouts) = 0;
    // kSetRts, kClrRts, kSetDtr, kClrDtr, kSetBreak, kClrBreak (kSetXon/kSetXoff may fail).
    virtual bool EscapeCommFunction(Handle h, std::uint32_t function) = 0;
    // The break state on and off; the defaults are EscapeCommFunction's kSetBreak and kClrBreak.
    virtual bool SetCommBreak(Handle h);
    virtual bool ClearCommBreak(Handle h);
    // kPurgeRxClear / kPurgeTxClear: drop buffered data.
    virtual bool PurgeComm(Handle h, std::uint32_t flags) = 0;
    // Sends one byte ahead of queued data. The default writes it as WriteFile does.
    virtual bool TransmitCommChar(Handle h, std::uint8_t byte);
    // Synchronous transfers under the installed time-outs (see CommTimeoutRules.h); count holds
    // the bytes moved, 0 on failure. A read that times out is a success with a short count.
    virtual bool ReadFile(Handle h, void* buffer, std::uint32_t n, std::uint32_t& count) = 0;
    virtual bool WriteFile(Handle h, const void* buffer, std::uint32_t n, std::uint32_t& count) = 0;
    // The modem status word (kMsCtsOn ...); false when it cannot be read (status then 0).
    virtual bool GetCommModemStatus(Handle h, std::uint32_t& status) = 0;

    // --- Millisecond counter (timeGetTime) --------------------------------------------------

    // A 32-bit millisecond counter; differences are taken modulo 2^32.
    virtual std::uint32_t TimeGetTime() = 0;
    // Busy waits until (TimeGetTime() - start) mod 2^32 >= ms, reading the counter at least
    // once more. Never sleeps or yields (a fake advances its virtual clock instead).
    virtual void BusyWait(std::uint32_t start, std::uint32_t ms) = 0;

    // --- Message box (MessageBoxA with GetActiveWindow) -------------------------------------

    // Shows text under caption, modal to the calling thread's active window, with an OK button
    // and the information icon; returns when the user has closed it. Where there is no window
    // system, caption and text go to standard error as one line.
    virtual void ShowInformation(const char* caption, const char* text) = 0;

    // --- Keyboard state, tick count and message dispatch ------------------------------------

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

// The backend in use: the one set with Select, else the platform's own (Native()).
Backend& Current();
// Puts a backend in place for all further calls; nullptr goes back to the platform's own.
// The caller keeps ownership and must keep it alive while it is selected.
void Select(Backend* backend);
// The platform's own backend, defined by posix/ or win32/.
Backend& Native();

// Selects a backend for the lifetime of the object, then restores the one before.
class ScopedBackend {
  public:
    explicit ScopedBackend(Backend& backend);
    ~ScopedBackend();
    ScopedBackend(const ScopedBackend&) = delete;
    ScopedBackend& operator=(const ScopedBackend&) = delete;

  private:
    Backend* previous_;
};

}  // namespace kordel::platform
