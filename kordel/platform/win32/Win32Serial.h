// The Win32 serial devices: every operation is the Win32 call it stands in for, on the real
// handle.
// OpenDevice adds one thing: a named kernel object per device that the library holds, so that a
// device open in a slot, as the single port or in another process is refused even where the
// system's driver allows a second open (wine's serial devices do).
//
// Reads: the driver is given the read time-outs of one step at a time, a wait of at most 50 ms
// for the first byte that comes (the library's time-outs as the system would apply them are
// worked out here, by CommTimeoutRules.h, from the values SetCommTimeouts was given), so that a
// read can end between two steps when its port is closed by another thread.
//
// Threads: the table of open handles has its own lock, held only to add, find, change or
// remove an entry; AbortTransfers marks the handle and wakes its waits, so that its transfers
// end at once and a cancelled read is not taken for a device that went away.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "kordel/platform/SerialDevices.h"

namespace kordel::platform::win32 {

class Win32Serial : public SerialDevices {
  public:
    Handle OpenDevice(const char* name) override;
    bool CloseHandle(Handle h) override;
    bool ClearCommError(Handle h) override;
    bool GetCommState(Handle h, Dcb& dcb) override;
    bool BuildCommDcb(const char* mode, Dcb& dcb) override;
    bool SetCommState(Handle h, const Dcb& dcb) override;
    bool SetCommTimeouts(Handle h, const CommTimeouts& timeouts) override;
    bool EscapeCommFunction(Handle h, std::uint32_t function) override;
    bool SetCommBreak(Handle h) override;
    bool ClearCommBreak(Handle h) override;
    bool PurgeComm(Handle h, std::uint32_t flags) override;
    bool TransmitCommChar(Handle h, std::uint8_t byte) override;
    bool ReadFile(Handle h, void* buffer, std::uint32_t n, std::uint32_t& count) override;
    bool WriteFile(Handle h, const void* buffer, std::uint32_t n, std::uint32_t& count) override;
    bool GetCommModemStatus(Handle h, std::uint32_t& status) override;
    void AbortTransfers(Handle h) override;

  private:
    struct Hold {
        void* event = nullptr;   // the named object, or nullptr where none could be made
        void* wake = nullptr;    // set by AbortTransfers; ends the wait of a device gone
        bool aborted = false;    // AbortTransfers was called on the handle
        CommTimeouts timeouts;   // as SetCommTimeouts was given them (at open: the driver's)
        CommTimeouts installed;  // what the driver has now
    };
    bool Aborted(Handle h);
    // Gives the driver these read time-outs with the library's write time-outs, unless it has
    // them already.
    bool InstallReadStep(Handle h, std::uint32_t interval, std::uint32_t multiplier,
                         std::uint32_t constant);

    std::mutex mutex_;              // guards holds_
    std::map<Handle, Hold> holds_;  // every open device handle
};

}  // namespace kordel::platform::win32
