// The platform layer's serial devices: operations that stand in for the Win32 serial calls the
// library is written against (CreateFileA ... CloseHandle). An implementation is the system's
// (posix/ on Linux, win32/ on Windows) or the fake of the tests (fake/); the library reaches
// it only through CurrentSerial(), so a test can put a fake in place.
//
// Every operation keeps the result convention of its Win32 namesake: true for success, false
// for failure; a failing call changes nothing the caller can see except what is documented.
//
// Threads: the system's implementations may be called from any thread, and calls on different
// handles never wait for each other. The serial code runs the calls on one handle one at a
// time, except AbortTransfers, which comes from another thread while a transfer waits. The fake
// is for one thread.
#pragma once

#include <cstdint>

#include "kordel/platform/Types.h"

namespace kordel::platform {

class SerialDevices {
  public:
    virtual ~SerialDevices() = default;

    // CreateFileA(name, read|write, no sharing, OPEN_EXISTING): opens the named device
    // exclusively; no other handle, in this process or another, may hold it meanwhile.
    // Returns a handle, or kInvalidHandle when the device is missing, not a serial port, or held;
    // then the reason is in ErrorText() (ErrorText.h). An implementation that finds a device
    // gone under an open handle also says so there.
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
};

// The serial devices in use: the ones selected, else the system's (NativeSerial()).
SerialDevices& CurrentSerial();
// Puts serial devices in place for all further calls; nullptr goes back to the system's. The
// caller keeps ownership and keeps them alive while they are selected. Returns the ones
// selected before (nullptr: the system's).
SerialDevices* SelectSerial(SerialDevices* devices);
// The system's serial devices, defined by posix/ or win32/.
SerialDevices& NativeSerial();

}  // namespace kordel::platform
