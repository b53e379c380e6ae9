// One serial port of the library, the single port or a slot: its handle, its time-out T and its
// fixed read length; the rules say which family it belongs to. Every operation follows the
// documented step order of the single-port routines.
//
// Threads. Each port is guarded on its own, so calls on different ports never wait for each
// other. Calls on the same port are serialised by the port's call lock, which a call holds for
// its whole transfer or wait. Closing and opening do not wait behind a transfer of another
// thread: they first abort the transfers on the port's handle (the serial devices end a read
// that is waiting, as a time-out, and every later one at once), then take the call lock. The call
// lock is recursive, so that the box commands can hold the single port for a whole command sequence
// (Hold) while each byte of it takes the lock again.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "kordel/platform/Types.h"
#include "kordel/serial/PortRules.h"
#include "kordel/serial/TimeoutModel.h"

namespace kordel {

class Port {
  public:
    explicit Port(const PortRules& rules) : rules_(rules) {}
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // The single port and slot i, 0 to 7. They live as long as the process.
    static Port& Single();
    static Port& Slot(int index);

    // Closes what the port holds; then the handle is 0 (and HARD too for the single port).
    void Close();
    // As Close, after the family's wait (CLOSECOM's 1 ms).
    void CloseAsCaller();
    // Closes first, then opens and configures from a settings string ("COM1:2400,N,8,1").
    // Returns 1 or the handle on success, 0 on failure; a refused mode text, configuration or
    // time-out leaves the device open. NULL or fewer than five characters: 0 after the close.
    // Every open sets the calling thread's error text: empty when it succeeds, else the reason.
    std::int32_t Open(const char* settings);

    // The handle the port holds now (0: none). Does not wait behind a transfer.
    platform::Handle Handle() const;
    // The time-out T and the fixed read length.
    std::int32_t Timeout() const;
    std::int32_t Length() const;

    std::int32_t SendByte(std::int32_t value);  // then busy waits 2 ms
    std::int32_t ReadByte();                    // 0 to 255, or -1
    std::int32_t SendString(const char* text);  // bytes written
    std::int32_t ReadString(char* buffer);      // bytes received into the first strlen bytes
    std::int32_t SetTimeout(TimeoutModel model, std::int32_t t);  // previous T, or -1
    std::int32_t SetLength(std::int32_t n);                       // previous length
    void FixedRead(char* buffer);  // length bytes, terminated; "Fehler" on a time-out
    std::int32_t Purge(std::uint32_t flags);
    std::int32_t ModemStatus(std::uint32_t bit);  // 1 when the status bit is on
    std::int32_t Escape(std::uint32_t on, std::uint32_t off, std::int32_t value);  // RTS, DTR
    std::int32_t Break(std::int32_t on);                                           // TXD

    // Holds the port's call lock for a sequence of calls on this thread.
    std::unique_lock<std::recursive_mutex> Hold() {
        return std::unique_lock<std::recursive_mutex>(call_);
    }

    // Back to the values at load, forgetting the handle without closing it (for tests).
    void ResetForTests();

  private:
    // Ends the transfers another thread runs on the handle, so that the call lock comes free.
    void AbortTransfers();
    // Close with the call lock held.
    void CloseHeld();
    // The handle changes only with both locks held; readers hold either.
    void SetHandle(platform::Handle h);
    bool IsOpen() const { return handle_ != platform::kNoHandle; }
    bool ConfigureLine(const char* name, const char* mode);
    bool InstallTimeouts(const char* name);
    void RtsOffDtrOn();

    const PortRules& rules_;
    mutable std::recursive_mutex call_;  // serialises the calls on this port
    mutable std::mutex handleMutex_;     // guards handle_ for Handle() and AbortTransfers()
    platform::Handle handle_ = platform::kNoHandle;
    std::int32_t timeout_ = kTimeoutAtLoad;  // T, ms
    std::int32_t length_ = kLengthAtLoad;    // bytes FixedRead collects

    static constexpr std::int32_t kTimeoutAtLoad = 100;
    static constexpr std::int32_t kLengthAtLoad = 14;
};

// The reason for a settings string that is NULL or shorter than five characters.
std::string NoSettingsText(const char* settings);

}  // namespace kordel
