// The POSIX backend: serial devices through termios on a file descriptor, the COMMTIMEOUTS
// models reproduced with poll on the monotonic clock, the modem lines through TIOCM ioctls.
// Every failed open and every port whose device goes away leaves its reason in ErrorText().
#pragma once

#include <map>
#include <string>

#include "kordel/platform/Backend.h"
#include "kordel/platform/posix/TerminalKeyboard.h"

namespace kordel::platform::posix {

class PosixBackend : public Backend {
  public:
    Handle OpenDevice(const char* name) override;
    bool CloseHandle(Handle h) override;
    bool ClearCommError(Handle h) override;
    bool GetCommState(Handle h, Dcb& dcb) override;
    bool SetCommState(Handle h, const Dcb& dcb) override;
    bool SetCommTimeouts(Handle h, const CommTimeouts& timeouts) override;
    bool EscapeCommFunction(Handle h, std::uint32_t function) override;
    bool PurgeComm(Handle h, std::uint32_t flags) override;
    bool ReadFile(Handle h, void* buffer, std::uint32_t n, std::uint32_t& count) override;
    bool WriteFile(Handle h, const void* buffer, std::uint32_t n, std::uint32_t& count) override;
    bool GetCommModemStatus(Handle h, std::uint32_t& status) override;
    std::uint32_t TimeGetTime() override;
    void BusyWait(std::uint32_t start, std::uint32_t ms) override;

    // Message box and keyboard (PosixFrame.cpp): the box is one line on standard error; the
    // key-state table is the backend's own, fed by the terminal; there are no window messages
    // apart from the terminal's key bytes.
    void ShowInformation(const char* caption, const char* text) override;
    bool GetKeyboardState(KeyTable& keys) override;
    bool SetKeyboardState(const KeyTable& keys) override;
    std::uint32_t GetTickCount() override;
    bool DispatchNextMessage() override;
    void WatchKeyboard() override;

    // Opens a device by path (what OpenDevice does after mapping COMn), for tests and tools.
    Handle OpenPath(const char* path);

  private:
    struct Port {
        Dcb dcb;
        CommTimeouts timeouts;
        std::string label;  // "COM1 (/dev/ttyUSB0)", or the path, for messages
        bool gone = false;  // the device hung up or its node was removed
    };
    // origin: where a mapped path came from (DeviceMapping::Origin()), for the reasons.
    Handle Open(const std::string& path, const std::string& label, const std::string& origin);
    void MarkGone(Port& port);
    static bool NodeRemoved(Handle h);
    Port* Find(Handle h);
    bool ModemBits(Handle h, int bits, bool on);

    std::map<Handle, Port> ports_;  // handle = file descriptor
    KeyTable keys_ = {};
    TerminalKeyboard terminal_;
};

}  // namespace kordel::platform::posix
