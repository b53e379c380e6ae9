// The POSIX serial devices: termios on a file descriptor, the COMMTIMEOUTS models reproduced
// with poll on the monotonic clock, the modem lines through TIOCM ioctls.
// Every failed open and every port whose device goes away leaves its reason in ErrorText().
//
// Threads: the port table has its own lock, held only to find, add or remove a port, never
// across a wait; each port is shared by the table and the calls that use it, so that its
// descriptor is closed only once the last of them lets go. A handle is a number of its own,
// never the descriptor, and never handed out twice: a descriptor number that the system
// gives again after a close cannot reach the port of an earlier handle. Each port has a wake-up
// (an eventfd) in every wait, which AbortTransfers signals.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "kordel/platform/SerialDevices.h"

namespace kordel::platform::posix {

class PosixSerial : public SerialDevices {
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
    void AbortTransfers(Handle h) override;

    // Opens a device by path (what OpenDevice does after mapping COMn), for tests and tools.
    Handle OpenPath(const char* path);

  private:
    struct Port {
        Port(int fd, int wake, const Dcb& dcb, std::string label);
        ~Port();  // closes both descriptors
        Port(const Port&) = delete;
        Port& operator=(const Port&) = delete;

        const int fd;
        const int wake;           // eventfd: readable once the port's transfers are aborted
        const std::string label;  // "COM1 (/dev/ttyUSB0)", or the path, for messages
        std::atomic<bool> aborted{false};
        std::mutex mutex;  // guards the three below
        Dcb dcb;
        CommTimeouts timeouts;
        bool gone = false;  // the device hung up or its node was removed
    };
    using PortRef = std::shared_ptr<Port>;

    // origin: where a mapped path came from (DeviceMapping::Origin()), for the reasons.
    Handle Open(const std::string& path, const std::string& label, const std::string& origin);
    static void MarkGone(Port& port);
    static bool NodeRemoved(const Port& port);
    // Waits up to ms (-1: no limit) for events on the port's descriptor, or for the wake-up;
    // false once the port's transfers are aborted.
    static bool Wait(const Port& port, short events, int ms, short& revents);
    static bool ModemBits(const Port& port, int bits, bool on);
    PortRef Find(Handle h);

    std::mutex tableMutex_;  // guards ports_ and lastHandle_
    std::map<Handle, PortRef> ports_;
    Handle lastHandle_ = 2;  // handles count up from 3
};

}  // namespace kordel::platform::posix
