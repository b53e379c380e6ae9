// One serial port of the library, the single port or a slot: its handle, time-out T and fixed
// read length live in the process-wide state; the rules say which family it belongs to.
// Every operation follows the documented step order of the single-port routines.
#pragma once

#include <cstdint>
#include <string>

#include "kordel/platform/Types.h"
#include "kordel/serial/PortRules.h"
#include "kordel/serial/TimeoutModel.h"

namespace kordel {

class Port {
  public:
    Port(const PortRules& rules, platform::Handle& handle, std::int32_t& timeout,
         std::int32_t& length)
        : rules_(rules), handle_(handle), timeout_(timeout), length_(length) {}

    // The single port (COM, READTIME, READLENGTH) and slot i, 0 to 7 (DMCOM, DMOUT, DMLEN).
    static Port Single();
    static Port Slot(int index);

    // Closes what the port holds; then the handle is 0 (and HARD too for the single port).
    void Close();
    // As Close, after the family's wait (CLOSECOM's 1 ms).
    void CloseAsCaller();
    // Closes first, then opens and configures from a settings string ("COM1:2400,N,8,1").
    // Returns 1 or the handle on success, 0 on failure; a refused mode text, configuration or
    // time-out leaves the device open. NULL or fewer than five characters: 0 after the close.
    // Every open sets the error text: empty when it succeeds, else the reason.
    std::int32_t Open(const char* settings);

    bool IsOpen() const { return handle_ != platform::kNoHandle; }
    platform::Handle Handle() const { return handle_; }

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

  private:
    bool ConfigureLine(const char* name, const char* mode);
    bool InstallTimeouts(const char* name);
    void RtsOffDtrOn();

    const PortRules& rules_;
    platform::Handle& handle_;
    std::int32_t& timeout_;
    std::int32_t& length_;
};

// The reason for a settings string that is NULL or shorter than five characters.
std::string NoSettingsText(const char* settings);

}  // namespace kordel
