// The Win32 backend: every operation is the Win32 call it stands in for, on the real handle.
// OpenDevice adds one thing: a named kernel object per device that the library holds, so that a
// device open in a slot, as the single port or in another process is refused even where the
// system's driver allows a second open (wine's serial devices do).
#pragma once

#include <map>

#include "kordel/platform/Backend.h"

namespace kordel::platform::win32 {

class Win32Backend : public Backend {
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
    std::uint32_t TimeGetTime() override;
    void BusyWait(std::uint32_t start, std::uint32_t ms) override;
    void ShowInformation(const char* caption, const char* text) override;
    bool GetKeyboardState(KeyTable& keys) override;
    bool SetKeyboardState(const KeyTable& keys) override;
    std::uint32_t GetTickCount() override;
    bool DispatchNextMessage() override;

  private:
    std::map<Handle, void*> holds_;  // device handle -> its named object
};

}  // namespace kordel::platform::win32
