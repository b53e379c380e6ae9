#include "kordel/platform/posix/PosixSerial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "kordel/platform/CommTimeoutRules.h"
#include "kordel/platform/ErrorText.h"
#include "kordel/platform/posix/CustomBaud.h"
#include "kordel/platform/posix/Monotonic.h"
#include "kordel/platform/posix/OpenFailure.h"
#include "kordel/platform/posix/PortHolder.h"
#include "kordel/portmap/DevicePath.h"

namespace kordel::platform {

SerialDevices& NativeSerial() {
    // Built in place and never destroyed: the entry's clean-up at unload still needs it after
    // the library's static objects may have gone.
    alignas(posix::PosixSerial) static unsigned char storage[sizeof(posix::PosixSerial)];
    static posix::PosixSerial* devices = new (storage) posix::PosixSerial();
    return *devices;
}

}  // namespace kordel::platform

namespace kordel::platform::posix {

namespace {

// A pseudo-terminal carries 8-bit bytes and holds no character size or parity: the kernel keeps
// CS8 without PARENB whatever is asked (PARODD and CMSPAR stay, meaning nothing), and the C
// library reports a request of which nothing else changed as EINVAL. Such a line took what it
// can hold: everything but the character size and the parity is as asked, and it is 8 bits
// without parity.
bool TookAllButCharacterFraming(int fd, const termios& wanted) {
    termios now{};
    if (tcgetattr(fd, &now) != 0) {
        return false;
    }
    constexpr tcflag_t kFraming = CSIZE | PARENB | PARODD | CMSPAR;
    return (now.c_cflag & (CSIZE | PARENB)) == CS8 &&
           (now.c_cflag & ~kFraming) == (wanted.c_cflag & ~kFraming) &&
           now.c_iflag == wanted.c_iflag && now.c_oflag == wanted.c_oflag &&
           now.c_lflag == wanted.c_lflag && cfgetispeed(&now) == cfgetispeed(&wanted) &&
           cfgetospeed(&now) == cfgetospeed(&wanted);
}

struct RateCode {
    std::uint32_t rate;
    speed_t code;
};
constexpr RateCode kRates[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

Dcb DcbFromTermios(const termios& tio) {
    Dcb dcb;
    const speed_t speed = cfgetospeed(&tio);
    for (const RateCode& r : kRates) {
        if (r.code == speed) {
            dcb.BaudRate = r.rate;
        }
    }
    switch (tio.c_cflag & CSIZE) {
        case CS5:
            dcb.ByteSize = 5;
            break;
        case CS6:
            dcb.ByteSize = 6;
            break;
        case CS7:
            dcb.ByteSize = 7;
            break;
        default:
            dcb.ByteSize = 8;
            break;
    }
    if ((tio.c_cflag & PARENB) == 0) {
        dcb.Parity = kNoParity;
    } else if ((tio.c_cflag & CMSPAR) != 0) {
        dcb.Parity = (tio.c_cflag & PARODD) != 0 ? kMarkParity : kSpaceParity;
    } else {
        dcb.Parity = (tio.c_cflag & PARODD) != 0 ? kOddParity : kEvenParity;
    }
    dcb.StopBits = (tio.c_cflag & CSTOPB) != 0 ? kTwoStopBits : kOneStopBit;
    dcb.fOutxCtsFlow = (tio.c_cflag & CRTSCTS) != 0 ? 1 : 0;
    dcb.fOutX = (tio.c_iflag & IXON) != 0 ? 1 : 0;
    dcb.fInX = (tio.c_iflag & IXOFF) != 0 ? 1 : 0;
    return dcb;
}

// Owns a file descriptor until released; closes it on every early return.
class UniqueFd {
  public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    ~UniqueFd() { reset(-1); }
    explicit operator bool() const { return fd_ >= 0; }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    void reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
    int fd_;
};

// A device with a real transmit line answers TIOCMGET. A pseudo-terminal does not (ENOTTY),
// yet accepts TIOCSBRK and does nothing with it: the break is reported as failing there, like
// the other line functions.
bool HasModemLines(int fd) {
    int bits = 0;
    return ioctl(fd, TIOCMGET, &bits) == 0;
}

// The time-outs of a port until SetCommTimeouts installs others: the TIMEOUT model with the
// library's time-out at load (100 ms). An open whose mode text or configuration is refused
// leaves the device open without installing any, and no limit at all would let a read or write
// on it block for ever.
constexpr CommTimeouts kTimeoutsAtOpen{100, 1, 100, 1, 100};

// A wait of ms milliseconds as poll's timeout, capped at what an int holds.
int PollMs(std::uint64_t ms) {
    return ms > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(ms);
}

int PollTimeout(const ReadWait& wait) {
    return wait.kind == ReadWait::Kind::Forever ? -1 : PollMs(wait.ms);
}

}  // namespace

PosixSerial::Port::Port(int fd_, int wake_, const Dcb& dcb_, std::string label_)
    : fd(fd_), wake(wake_), label(std::move(label_)), dcb(dcb_), timeouts(kTimeoutsAtOpen) {}

PosixSerial::Port::~Port() {
    ::close(fd);
    ::close(wake);
}

PosixSerial::PortRef PosixSerial::Find(Handle h) {
    const std::lock_guard<std::mutex> lock(tableMutex_);
    const auto it = ports_.find(h);
    return it == ports_.end() ? nullptr : it->second;
}

bool PosixSerial::Wait(const Port& port, short events, int ms, short& revents) {
    pollfd pfd[2] = {{port.fd, events, 0}, {port.wake, POLLIN, 0}};
    // Only the wake-up: a hung-up device reports POLLHUP at once, and the wait is for time.
    const nfds_t count = events != 0 ? 2 : 1;
    pollfd* fds = events != 0 ? pfd : pfd + 1;
    const int ready = ::poll(fds, count, ms);
    revents = events != 0 && ready > 0 ? pfd[0].revents : 0;
    return !port.aborted.load();
}

Handle PosixSerial::OpenDevice(const char* name) {
    const auto mapping = portmap::MapComPort(name);
    if (!mapping) {
        SetErrorText(std::string(name == nullptr ? "" : name) +
                     ": not found: only COM1 to COM9 name a port");
        return kInvalidHandle;
    }
    const Handle handle =
        Open(mapping->path, mapping->port + " (" + mapping->path + ")", mapping->Origin());
    // A ports.conf that was not read whole may be why the port maps where it does.
    if (handle == kInvalidHandle && !mapping->confProblem.empty()) {
        SetErrorText(std::string(ErrorText()) + "; " + mapping->confProblem);
    }
    return handle;
}

Handle PosixSerial::OpenPath(const char* path) {
    if (path == nullptr) {
        SetErrorText("not found: no device path");
        return kInvalidHandle;
    }
    return Open(path, path, "");
}

Handle PosixSerial::Open(const std::string& path, const std::string& label,
                         const std::string& origin) {
    // Non-blocking, so that neither the open (waiting for carrier) nor a transfer can hang
    // beyond the time-outs; every wait is a poll with a bounded timeout.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        SetErrorText(OpenErrorText(label, path, origin, errno));
        return kInvalidHandle;
    }
    // 0 means "no port" to the library; keep the descriptor clear of the standard ones.
    if (fd.get() < 3) {
        fd = UniqueFd(fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
        if (!fd) {
            SetErrorText(label + ": cannot open " + path + ": " + std::strerror(errno));
            return kInvalidHandle;
        }
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        SetErrorText(label + ": cannot open " + path + ": " + std::strerror(errno));
        return kInvalidHandle;
    }
    termios tio{};
    if (!S_ISCHR(st.st_mode) || tcgetattr(fd.get(), &tio) != 0) {
        const bool gone = S_ISCHR(st.st_mode) && errno == EIO;
        SetErrorText(gone ? DeviceGoneText(label) : NotASerialPortText(label, path, st));
        return kInvalidHandle;
    }
    // A port is opened without sharing, as Win32 opens it. The rule is an advisory lock on the
    // open descriptor: it holds for every user, root included, and for a second open in this
    // same process (a lock belongs to one open file), and it ends with its holder, however that
    // ends. The terminal's exclusive flag (TIOCEXCL) is not used: it outlives a holder that is
    // killed (a pseudo-terminal keeps it while its master side lives) and then shuts out every
    // user but root.
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const auto holder = LockHolder(st.st_dev, st.st_ino);
        SetErrorText(label + ": busy: held by " +
                     (holder ? Describe(*holder) : std::string("another process")));
        return kInvalidHandle;
    }
#if defined(TIOCGEXCL)
    // A flag set by another program that holds the device without a lock refuses us, as it
    // refuses that program's other users; one left behind by a process that has ended is
    // cleared. Only root gets this far past the flag.
    int exclusive = 0;
    if (ioctl(fd.get(), TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
        if (const auto holder = OpenerOf(st.st_rdev, fd.get())) {
            SetErrorText(label + ": busy: held by " + Describe(*holder) +
                         ", which opened it for exclusive use");
            return kInvalidHandle;
        }
        ioctl(fd.get(), TIOCNXCL);
    }
#endif
    // Raw, byte-transparent transfer; the receiver on; modem control lines not watched.
    // VMIN 1 with O_NONBLOCK: a read with nothing there fails with EAGAIN, so that a read
    // giving 0 means the device hung up (with VMIN 0 it would give 0 in both cases).
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd.get(), TCSANOW, &tio) != 0) {
        SetErrorText(label + ": not a serial port: its line settings were refused (" +
                     std::strerror(errno) + ")");
        return kInvalidHandle;
    }
    // What came in before this open (an earlier holder's unread bytes) is not for this reader.
    tcflush(fd.get(), TCIFLUSH);
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) {
        SetErrorText(label + ": cannot open " + path + ": " + std::strerror(errno));
        return kInvalidHandle;
    }
    auto port = std::make_shared<Port>(fd.get(), wake.get(), DcbFromTermios(tio), label);
    fd.release();
    wake.release();
    const std::lock_guard<std::mutex> lock(tableMutex_);
    // The next number that no open port has; 0 and -1 are no handles, and the library keeps
    // handles in 32 bits.
    Handle h = lastHandle_;
    do {
        h = h >= 0x7FFFFFFF ? 3 : h + 1;
    } while (ports_.count(h) != 0);
    lastHandle_ = h;
    ports_.emplace(h, std::move(port));
    return h;
}

bool PosixSerial::CloseHandle(Handle h) {
    PortRef port;
    {
        const std::lock_guard<std::mutex> lock(tableMutex_);
        const auto it = ports_.find(h);
        if (it == ports_.end()) {
            return false;
        }
        port = std::move(it->second);
        ports_.erase(it);
    }
    // A transfer still running on it ends at once; the descriptor closes when the last user
    // lets go of the port, here or at the end of that transfer.
    port->aborted = true;
    const std::uint64_t one = 1;
    (void)!::write(port->wake, &one, sizeof one);
    return true;
}

void PosixSerial::AbortTransfers(Handle h) {
    const PortRef port = Find(h);
    if (port == nullptr) {
        return;
    }
    port->aborted = true;
    const std::uint64_t one = 1;
    (void)!::write(port->wake, &one, sizeof one);
}

void PosixSerial::MarkGone(Port& port) {
    {
        const std::lock_guard<std::mutex> lock(port.mutex);
        port.gone = true;
    }
    SetErrorText(DeviceGoneText(port.label));
}

bool PosixSerial::NodeRemoved(const Port& port) {
    struct stat st {};
    return ::fstat(port.fd, &st) == 0 && st.st_nlink == 0;
}

bool PosixSerial::ClearCommError(Handle h) {
    // Line errors are not queued apart from the data here: nothing to clear.
    return Find(h) != nullptr;
}

bool PosixSerial::GetCommState(Handle h, Dcb& dcb) {
    const PortRef port = Find(h);
    if (port == nullptr) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(port->mutex);
    dcb = port->dcb;
    return true;
}

bool PosixSerial::SetCommState(Handle h, const Dcb& dcb) {
    const PortRef port = Find(h);
    if (port == nullptr) {
        return false;
    }
    const int fd = port->fd;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        return false;
    }
    tcflag_t size = CS8;
    switch (dcb.ByteSize) {
        case 5:
            size = CS5;
            break;
        case 6:
            size = CS6;
            break;
        case 7:
            size = CS7;
            break;
        case 8:
            size = CS8;
            break;
        default:
            return false;
    }
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= size | CLOCAL | CREAD;
    switch (dcb.Parity) {
        case kNoParity:
            break;
        case kOddParity:
            tio.c_cflag |= PARENB | PARODD;
            break;
        case kEvenParity:
            tio.c_cflag |= PARENB;
            break;
        case kMarkParity:
            tio.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case kSpaceParity:
            tio.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            return false;
    }
    switch (dcb.StopBits) {
        case kOneStopBit:
            break;
        case kOne5StopBits:  // termios has no 1.5; the UART sends 1.5 for CSTOPB with 5 bits
        case kTwoStopBits:
            tio.c_cflag |= CSTOPB;
            break;
        default:
            return false;
    }
    if (dcb.fOutxCtsFlow != 0 || dcb.fRtsControl == kRtsControlHandshake) {
        tio.c_cflag |= CRTSCTS;
    }
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (dcb.fOutX != 0) {
        tio.c_iflag |= IXON;
    }
    if (dcb.fInX != 0) {
        tio.c_iflag |= IXOFF;
    }
    bool custom = true;
    for (const RateCode& r : kRates) {
        if (r.rate == dcb.BaudRate) {
            cfsetispeed(&tio, r.code);
            cfsetospeed(&tio, r.code);
            custom = false;
        }
    }
    if (dcb.BaudRate == 0) {
        return false;
    }
    if (tcsetattr(fd, TCSANOW, &tio) != 0 && !TookAllButCharacterFraming(fd, tio)) {
        return false;
    }
    if (custom && !SetCustomBaud(fd, dcb.BaudRate)) {
        return false;
    }
    // Bytes that came in under the line settings before these are noise to the new ones.
    tcflush(fd, TCIFLUSH);
    // Lines the driver is told to hold on are raised now; failures (a pseudo-terminal has no
    // modem lines) are no failure of the configuration.
    if (dcb.fDtrControl == kDtrControlEnable) {
        ModemBits(*port, TIOCM_DTR, true);
    }
    if (dcb.fRtsControl == kRtsControlEnable) {
        ModemBits(*port, TIOCM_RTS, true);
    }
    const std::lock_guard<std::mutex> lock(port->mutex);
    port->dcb = dcb;
    return true;
}

bool PosixSerial::SetCommTimeouts(Handle h, const CommTimeouts& timeouts) {
    const PortRef port = Find(h);
    if (port == nullptr) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(port->mutex);
    port->timeouts = timeouts;
    return true;
}

bool PosixSerial::ModemBits(const Port& port, int bits, bool on) {
    return ioctl(port.fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

bool PosixSerial::EscapeCommFunction(Handle h, std::uint32_t function) {
    const PortRef port = Find(h);
    if (port == nullptr) {
        return false;
    }
    const int fd = port->fd;
    switch (function) {
        case kSetRts:
            return ModemBits(*port, TIOCM_RTS, true);
        case kClrRts:
            return ModemBits(*port, TIOCM_RTS, false);
        case kSetDtr:
            return ModemBits(*port, TIOCM_DTR, true);
        case kClrDtr:
            return ModemBits(*port, TIOCM_DTR, false);
        case kSetBreak:
            return HasModemLines(fd) && ioctl(fd, TIOCSBRK) == 0;
        case kClrBreak:
            return HasModemLines(fd) && ioctl(fd, TIOCCBRK) == 0;
        case kSetXoff:
            return tcflow(fd, TCOOFF) == 0;
        case kSetXon:
            return tcflow(fd, TCOON) == 0;
        default:
            return false;
    }
}

bool PosixSerial::PurgeComm(Handle h, std::uint32_t flags) {
    const PortRef port = Find(h);
    if (port == nullptr) {
        return false;
    }
    const int fd = port->fd;
    const bool rx = (flags & (kPurgeRxClear | kPurgeRxAbort)) != 0;
    const bool tx = (flags & (kPurgeTxClear | kPurgeTxAbort)) != 0;
    if (!rx && !tx) {
        return false;
    }
    return tcflush(fd, rx && tx ? TCIOFLUSH : (rx ? TCIFLUSH : TCOFLUSH)) == 0;
}

bool PosixSerial::ReadFile(Handle h, void* buffer, std::uint32_t n, std::uint32_t& count) {
    count = 0;
    const PortRef port = Find(h);
    if (port == nullptr || (buffer == nullptr && n > 0)) {
        return false;
    }
    CommTimeouts timeouts;
    bool hungUp = false;
    {
        const std::lock_guard<std::mutex> lock(port->mutex);
        timeouts = port->timeouts;
        hungUp = port->gone;
    }
    const int fd = port->fd;
    auto* out = static_cast<unsigned char*>(buffer);
    ReadProgress progress{n, 0, MonotonicMs(), 0};
    bool aborted = false;
    while (progress.received < n) {
        if (port->aborted.load()) {
            aborted = true;
            break;
        }
        const ssize_t got = ::read(fd, out + progress.received, n - progress.received);
        if (got > 0) {
            progress.received += static_cast<std::uint32_t>(got);
            progress.lastByteAt = MonotonicMs();
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            // The device hung up (an unplugged adapter, the far side of a pseudo-terminal
            // closed): read gives 0 or EIO at once from now on, and poll reports POLLHUP at
            // once. The read then sleeps out its time-out like a silent line instead of
            // returning at once, so no caller spins.
            hungUp = true;
        }
        const ReadWait wait = NextReadWait(timeouts, progress, MonotonicMs());
        if (wait.kind == ReadWait::Kind::Done) {
            break;
        }
        short revents = 0;
        if (hungUp) {
            // Without a time-out the read would wait for ever for a device that cannot send.
            const bool forever = wait.kind == ReadWait::Kind::Forever;
            if (!Wait(*port, 0, forever ? 100 : PollMs(wait.ms), revents)) {
                aborted = true;
                break;
            }
            if (forever) {
                break;
            }
            continue;
        }
        if (!Wait(*port, POLLIN, PollTimeout(wait), revents)) {
            aborted = true;
            break;
        }
        if ((revents & POLLIN) == 0 && (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            hungUp = true;
        }
    }
    count = progress.received;
    if (aborted) {
        return false;  // as a cancelled transfer: what came so far, no other meaning
    }
    // A node removed under an open descriptor is a device that went away, even where the
    // driver does not hang up.
    if (hungUp || (count < n && NodeRemoved(*port))) {
        MarkGone(*port);
        return false;
    }
    return true;
}

bool PosixSerial::WriteFile(Handle h, const void* buffer, std::uint32_t n, std::uint32_t& count) {
    count = 0;
    const PortRef port = Find(h);
    if (port == nullptr || (buffer == nullptr && n > 0)) {
        return false;
    }
    CommTimeouts timeouts;
    {
        const std::lock_guard<std::mutex> lock(port->mutex);
        timeouts = port->timeouts;
    }
    const int fd = port->fd;
    const auto* in = static_cast<const unsigned char*>(buffer);
    const auto limit = WriteTimeLimit(timeouts, n);
    const std::uint32_t start = MonotonicMs();
    while (count < n) {
        if (port->aborted.load()) {
            return false;
        }
        const ssize_t put = ::write(fd, in + count, n - count);
        if (put > 0) {
            count += static_cast<std::uint32_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            if (errno == EIO || errno == ENXIO || errno == ENODEV) {
                MarkGone(*port);
            }
            return false;  // hung up or failed; count holds what went out
        }
        int timeout = -1;
        if (limit) {
            const std::uint32_t elapsed = MonotonicMs() - start;
            if (elapsed >= *limit) {
                break;  // time-out: a success with a short count
            }
            timeout = PollMs(*limit - elapsed);
        }
        short revents = 0;
        if (!Wait(*port, POLLOUT, timeout, revents)) {
            return false;
        }
        if (revents != 0 && (revents & POLLOUT) == 0) {
            MarkGone(*port);
            return false;  // POLLHUP / POLLERR: nothing more can go out
        }
    }
    return true;
}

bool PosixSerial::GetCommModemStatus(Handle h, std::uint32_t& status) {
    status = 0;
    const PortRef port = Find(h);
    if (port == nullptr) {
        return false;
    }
    int bits = 0;
    if (ioctl(port->fd, TIOCMGET, &bits) != 0) {
        return false;  // ENOTTY on a pseudo-terminal
    }
    status = ((bits & TIOCM_CTS) != 0 ? kMsCtsOn : 0) | ((bits & TIOCM_DSR) != 0 ? kMsDsrOn : 0) |
             ((bits & TIOCM_RNG) != 0 ? kMsRingOn : 0) | ((bits & TIOCM_CAR) != 0 ? kMsRlsdOn : 0);
    return true;
}

}  // namespace kordel::platform::posix
