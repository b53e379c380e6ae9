#include "kordel/platform/win32/Win32Serial.h"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <algorithm>
#include <new>
#include <string>

#include "kordel/platform/CommTimeoutRules.h"
#include "kordel/platform/ErrorText.h"

namespace kordel::platform {

SerialDevices& NativeSerial() {
    // Built in place and never destroyed: the entry's clean-up at process detach still needs it
    // after the library's static objects may have gone.
    alignas(win32::Win32Serial) static unsigned char storage[sizeof(win32::Win32Serial)];
    static win32::Win32Serial* devices = new (storage) win32::Win32Serial();
    return *devices;
}

}  // namespace kordel::platform

namespace kordel::platform::win32 {

namespace {

HANDLE Native(Handle h) {
    return reinterpret_cast<HANDLE>(h);
}

// The fields the library sets, copied between the layer's Dcb and the system's DCB; the system
// DCB keeps everything else (limits and special characters) as the driver has it.
void CopyToSystem(const Dcb& from, DCB& to) {
    to.BaudRate = from.BaudRate;
    to.fBinary = from.fBinary;
    to.fParity = from.fParity;
    to.fOutxCtsFlow = from.fOutxCtsFlow;
    to.fOutxDsrFlow = from.fOutxDsrFlow;
    to.fDtrControl = from.fDtrControl;
    to.fDsrSensitivity = from.fDsrSensitivity;
    to.fTXContinueOnXoff = from.fTXContinueOnXoff;
    to.fOutX = from.fOutX;
    to.fInX = from.fInX;
    to.fNull = from.fNull;
    to.fRtsControl = from.fRtsControl;
    to.fAbortOnError = from.fAbortOnError;
    to.ByteSize = from.ByteSize;
    to.Parity = from.Parity;
    to.StopBits = from.StopBits;
}

void CopyFromSystem(const DCB& from, Dcb& to) {
    to.BaudRate = from.BaudRate;
    to.fBinary = static_cast<std::uint8_t>(from.fBinary);
    to.fParity = static_cast<std::uint8_t>(from.fParity);
    to.fOutxCtsFlow = static_cast<std::uint8_t>(from.fOutxCtsFlow);
    to.fOutxDsrFlow = static_cast<std::uint8_t>(from.fOutxDsrFlow);
    to.fDtrControl = static_cast<std::uint8_t>(from.fDtrControl);
    to.fDsrSensitivity = static_cast<std::uint8_t>(from.fDsrSensitivity);
    to.fTXContinueOnXoff = static_cast<std::uint8_t>(from.fTXContinueOnXoff);
    to.fOutX = static_cast<std::uint8_t>(from.fOutX);
    to.fInX = static_cast<std::uint8_t>(from.fInX);
    to.fNull = static_cast<std::uint8_t>(from.fNull);
    to.fRtsControl = static_cast<std::uint8_t>(from.fRtsControl);
    to.fAbortOnError = static_cast<std::uint8_t>(from.fAbortOnError);
    to.ByteSize = from.ByteSize;
    to.Parity = from.Parity;
    to.StopBits = from.StopBits;
}

// The errors of a device that went away under an open handle.
bool DeviceGone(DWORD error) {
    return error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_BAD_COMMAND ||
           error == ERROR_GEN_FAILURE || error == ERROR_OPERATION_ABORTED ||
           error == ERROR_ACCESS_DENIED || error == ERROR_DEV_NOT_EXIST;
}

std::string OpenErrorText(const char* name, DWORD error) {
    const std::string port(name);
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return port + ": not found: no such port on this machine";
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return port + ": busy: another program has it open";
        case ERROR_DEV_NOT_EXIST:
        case ERROR_DEVICE_NOT_CONNECTED:
            return port + ": device gone: the port is there, but no device answers behind it";
        default:
            break;
    }
    char text[256] = {};
    ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                     text, sizeof text, nullptr);
    std::string reason(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) {
        reason.pop_back();
    }
    return port + ": cannot open: " + reason + " (error " + std::to_string(error) + ")";
}

// The longest a step of a read waits for its first byte, and so the longest a read of a port
// that another thread closes goes on.
constexpr std::uint32_t kReadStepMs = 50;

COMMTIMEOUTS ToSystem(const CommTimeouts& t) {
    COMMTIMEOUTS system;
    system.ReadIntervalTimeout = t.ReadIntervalTimeout;
    system.ReadTotalTimeoutMultiplier = t.ReadTotalTimeoutMultiplier;
    system.ReadTotalTimeoutConstant = t.ReadTotalTimeoutConstant;
    system.WriteTotalTimeoutMultiplier = t.WriteTotalTimeoutMultiplier;
    system.WriteTotalTimeoutConstant = t.WriteTotalTimeoutConstant;
    return system;
}

CommTimeouts FromSystem(const COMMTIMEOUTS& system) {
    return {system.ReadIntervalTimeout, system.ReadTotalTimeoutMultiplier,
            system.ReadTotalTimeoutConstant, system.WriteTotalTimeoutMultiplier,
            system.WriteTotalTimeoutConstant};
}

const char kGoneText[] =
    "device gone: it was removed; close the port and open it again once the device is back";

DCB EmptyDcb() {
    DCB dcb;
    ZeroMemory(&dcb, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    return dcb;
}

}  // namespace

Handle Win32Serial::OpenDevice(const char* name) {
    if (name == nullptr) {
        return kInvalidHandle;
    }
    // Read and write, no sharing: a port held by anyone else cannot be opened.
    HANDLE h =
        ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        SetErrorText(OpenErrorText(name, ::GetLastError()));
        return kInvalidHandle;
    }
    // The hold: a named event that lives while some holder of the device keeps it (the system
    // closes it with the process, so a crash leaves nothing behind). Device names are
    // case-blind; the hold's name is the upper-case one.
    std::string hold = "Local\\KORDEL-port-";
    for (const char* c = name; *c != '\0'; ++c) {
        const char upper = (*c >= 'a' && *c <= 'z') ? static_cast<char>(*c - 'a' + 'A') : *c;
        hold += upper == '\\' ? '/' : upper;
    }
    HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, hold.c_str());
    if (event != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(event);
        ::CloseHandle(h);
        SetErrorText(std::string(name) + ": busy: held by another program or port slot");
        return kInvalidHandle;  // held by the library elsewhere
    }
    // The bytes that came in before this open are not for this reader.
    ::PurgeComm(h, PURGE_RXCLEAR);
    Hold entry;
    entry.event = event;
    entry.wake = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    COMMTIMEOUTS now;
    if (::GetCommTimeouts(h, &now) != FALSE) {
        entry.timeouts = FromSystem(now);
        entry.installed = entry.timeouts;
    }
    const auto handle = reinterpret_cast<Handle>(h);
    const std::lock_guard<std::mutex> lock(mutex_);
    holds_[handle] = entry;
    return handle;
}

bool Win32Serial::CloseHandle(Handle h) {
    Hold entry;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto hold = holds_.find(h);
        if (hold == holds_.end()) {
            return false;  // not a handle opened here
        }
        entry = hold->second;
        holds_.erase(hold);
    }
    for (void* object : {entry.event, entry.wake}) {
        if (object != nullptr) {
            ::CloseHandle(static_cast<HANDLE>(object));
        }
    }
    return ::CloseHandle(Native(h)) != FALSE;
}

void Win32Serial::AbortTransfers(Handle h) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto hold = holds_.find(h);
        if (hold == holds_.end()) {
            return;
        }
        hold->second.aborted = true;
        if (hold->second.wake != nullptr) {
            ::SetEvent(static_cast<HANDLE>(hold->second.wake));
        }
    }
    // Ends the step a read waits in at once, where the system cancels a synchronous transfer.
    ::CancelIoEx(Native(h), nullptr);
}

bool Win32Serial::InstallReadStep(Handle h, std::uint32_t interval, std::uint32_t multiplier,
                                  std::uint32_t constant) {
    CommTimeouts wanted;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto hold = holds_.find(h);
        if (hold == holds_.end()) {
            return false;
        }
        wanted = hold->second.timeouts;
        wanted.ReadIntervalTimeout = interval;
        wanted.ReadTotalTimeoutMultiplier = multiplier;
        wanted.ReadTotalTimeoutConstant = constant;
        if (hold->second.installed == wanted) {
            return true;
        }
    }
    COMMTIMEOUTS system = ToSystem(wanted);
    if (::SetCommTimeouts(Native(h), &system) == FALSE) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    if (const auto hold = holds_.find(h); hold != holds_.end()) {
        hold->second.installed = wanted;
    }
    return true;
}

bool Win32Serial::Aborted(Handle h) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto hold = holds_.find(h);
    return hold != holds_.end() && hold->second.aborted;
}

bool Win32Serial::ClearCommError(Handle h) {
    return ::ClearCommError(Native(h), nullptr, nullptr) != FALSE;
}

bool Win32Serial::GetCommState(Handle h, Dcb& dcb) {
    DCB system = EmptyDcb();
    if (::GetCommState(Native(h), &system) == FALSE) {
        return false;
    }
    CopyFromSystem(system, dcb);
    return true;
}

bool Win32Serial::BuildCommDcb(const char* mode, Dcb& dcb) {
    if (mode == nullptr) {
        return false;
    }
    DCB system = EmptyDcb();
    CopyToSystem(dcb, system);
    if (::BuildCommDCBA(mode, &system) == FALSE) {
        return false;
    }
    CopyFromSystem(system, dcb);
    return true;
}

bool Win32Serial::SetCommState(Handle h, const Dcb& dcb) {
    DCB system = EmptyDcb();
    if (::GetCommState(Native(h), &system) == FALSE) {
        return false;
    }
    CopyToSystem(dcb, system);
    return ::SetCommState(Native(h), &system) != FALSE;
}

bool Win32Serial::SetCommTimeouts(Handle h, const CommTimeouts& t) {
    // The values as given, so that the system says whether it takes them; the reads then give
    // the driver their steps.
    COMMTIMEOUTS system = ToSystem(t);
    if (::SetCommTimeouts(Native(h), &system) == FALSE) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    if (const auto hold = holds_.find(h); hold != holds_.end()) {
        hold->second.timeouts = t;
        hold->second.installed = t;
    }
    return true;
}

bool Win32Serial::EscapeCommFunction(Handle h, std::uint32_t function) {
    return ::EscapeCommFunction(Native(h), function) != FALSE;
}

bool Win32Serial::SetCommBreak(Handle h) {
    return ::SetCommBreak(Native(h)) != FALSE;
}

bool Win32Serial::ClearCommBreak(Handle h) {
    return ::ClearCommBreak(Native(h)) != FALSE;
}

bool Win32Serial::PurgeComm(Handle h, std::uint32_t flags) {
    return ::PurgeComm(Native(h), flags) != FALSE;
}

bool Win32Serial::TransmitCommChar(Handle h, std::uint8_t byte) {
    return ::TransmitCommChar(Native(h), static_cast<char>(byte)) != FALSE;
}

bool Win32Serial::ReadFile(Handle h, void* buffer, std::uint32_t n, std::uint32_t& count) {
    count = 0;
    CommTimeouts timeouts;
    HANDLE wake = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto hold = holds_.find(h);
        if (hold == holds_.end() || hold->second.aborted) {
            return false;
        }
        timeouts = hold->second.timeouts;
        wake = static_cast<HANDLE>(hold->second.wake);
    }
    auto* out = static_cast<unsigned char*>(buffer);
    ReadProgress progress{n, 0, ::timeGetTime(), 0};
    bool tried = false;
    while (progress.received < n) {
        if (Aborted(h)) {
            count = progress.received;
            return false;  // as a cancelled transfer: what came so far
        }
        const ReadWait wait = NextReadWait(timeouts, progress, ::timeGetTime());
        if (wait.kind == ReadWait::Kind::Done && tried) {
            break;
        }
        // One step: what is there now, when the read may not wait; else the bytes there or the
        // first that comes within a step.
        const bool stepped = wait.kind == ReadWait::Kind::Done
                                 ? InstallReadStep(h, kMaxDword, 0, 0)
                                 : InstallReadStep(h, kMaxDword, kMaxDword,
                                                   wait.kind == ReadWait::Kind::Forever
                                                       ? kReadStepMs
                                                       : std::min(wait.ms, kReadStepMs));
        tried = true;
        DWORD moved = 0;
        const BOOL ok = stepped && ::ReadFile(Native(h), out + progress.received,
                                              n - progress.received, &moved, nullptr) != FALSE;
        if (ok) {
            if (moved > 0) {
                progress.received += moved;
                progress.lastByteAt = ::timeGetTime();
            }
            continue;
        }
        count = progress.received;
        if (Aborted(h)) {
            return false;  // cancelled by AbortTransfers: a time-out, not a device gone
        }
        if (DeviceGone(::GetLastError())) {
            // A removed adapter fails every read at once: wait out the time-out, as a silent
            // line does, so that no caller spins.
            SetErrorText(kGoneText);
            const std::uint32_t rest = wait.kind == ReadWait::Kind::Wait ? wait.ms : 100;
            if (wake != nullptr) {
                ::WaitForSingleObject(wake, rest);
            } else {
                ::Sleep(rest);
            }
        }
        return false;
    }
    count = progress.received;
    return true;
}

bool Win32Serial::WriteFile(Handle h, const void* buffer, std::uint32_t n, std::uint32_t& count) {
    count = 0;
    if (Aborted(h)) {
        return false;
    }
    DWORD moved = 0;
    const BOOL ok = ::WriteFile(Native(h), buffer, n, &moved, nullptr);
    count = ok != FALSE ? moved : 0;
    if (ok == FALSE && !Aborted(h) && DeviceGone(::GetLastError())) {
        SetErrorText(kGoneText);
    }
    return ok != FALSE;
}

bool Win32Serial::GetCommModemStatus(Handle h, std::uint32_t& status) {
    DWORD word = 0;
    if (::GetCommModemStatus(Native(h), &word) == FALSE) {
        status = 0;
        return false;
    }
    status = word;
    return true;
}

}  // namespace kordel::platform::win32
