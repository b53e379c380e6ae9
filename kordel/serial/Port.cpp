#include "kordel/serial/Port.h"

#include <cstring>
#include <new>
#include <string>

#include "kordel.h"
#include "kordel/platform/ErrorText.h"
#include "kordel/platform/SerialDevices.h"
#include "kordel/serial/State.h"

namespace kordel {

using platform::CurrentSerial;

namespace {

constexpr char kTimeoutText[] = "Fehler";

// The single port and the slots, built on first use and never destroyed: the entry's clean-up
// at unload still closes them after the library's static objects may have gone.
struct Ports {
    Port single{kSinglePortRules};
    Port slots[kSlotCount] = {Port{kIndexedPortRules}, Port{kIndexedPortRules},
                              Port{kIndexedPortRules}, Port{kIndexedPortRules},
                              Port{kIndexedPortRules}, Port{kIndexedPortRules},
                              Port{kIndexedPortRules}, Port{kIndexedPortRules}};
};

Ports& AllPorts() {
    alignas(Ports) static unsigned char storage[sizeof(Ports)];
    static Ports* ports = new (storage) Ports();
    return *ports;
}

}  // namespace

Port& Port::Single() {
    return AllPorts().single;
}

Port& Port::Slot(int index) {
    return AllPorts().slots[index];
}

platform::Handle Port::Handle() const {
    const std::lock_guard<std::mutex> lock(handleMutex_);
    return handle_;
}

std::int32_t Port::Timeout() const {
    const std::lock_guard<std::recursive_mutex> lock(call_);
    return timeout_;
}

std::int32_t Port::Length() const {
    const std::lock_guard<std::recursive_mutex> lock(call_);
    return length_;
}

void Port::SetHandle(platform::Handle h) {
    const std::lock_guard<std::mutex> lock(handleMutex_);
    handle_ = h;
}

void Port::AbortTransfers() {
    // Under the handle lock, so that the handle cannot be closed (and its value handed out
    // again) while the serial devices are told about it.
    const std::lock_guard<std::mutex> lock(handleMutex_);
    if (handle_ != platform::kNoHandle) {
        CurrentSerial().AbortTransfers(handle_);
    }
}

void Port::CloseHeld() {
    const platform::Handle h = handle_;
    SetHandle(platform::kNoHandle);
    if (h != platform::kNoHandle) {
        CurrentSerial().CloseHandle(h);
    }
    if (rules_.closeResetsHard) {
        HARD = 0;
    }
}

void Port::Close() {
    AbortTransfers();
    const std::lock_guard<std::recursive_mutex> lock(call_);
    CloseHeld();
}

void Port::CloseAsCaller() {
    if (rules_.closeDelayMs > 0) {
        DELAY(rules_.closeDelayMs);
    }
    Close();
}

void Port::ResetForTests() {
    const std::lock_guard<std::recursive_mutex> lock(call_);
    SetHandle(platform::kNoHandle);
    timeout_ = kTimeoutAtLoad;
    length_ = kLengthAtLoad;
}

bool Port::ConfigureLine(const char* name, const char* mode) {
    platform::SerialDevices& devices = CurrentSerial();
    devices.ClearCommError(handle_);
    platform::Dcb dcb;
    devices.GetCommState(handle_, dcb);  // its result is not examined
    dcb.fBinary = 1;
    dcb.fDtrControl = platform::kDtrControlDisable;
    dcb.fRtsControl = platform::kRtsControlDisable;
    dcb.fAbortOnError = 0;
    if (!devices.BuildCommDcb(mode, dcb)) {
        platform::SetErrorText(std::string(name) + ": mode text \"" + mode +
                               "\" not accepted (rate,parity,data bits,stop bits as in "
                               "\"2400,N,8,1\"); the port stays open until it is closed");
        return false;
    }
    if (!devices.SetCommState(handle_, dcb)) {
        platform::SetErrorText(std::string(name) +
                               ": configuration refused: the device takes no \"" + mode +
                               "\"; the port stays open until it is closed");
        return false;
    }
    return true;
}

bool Port::InstallTimeouts(const char* name) {
    if (!CurrentSerial().SetCommTimeouts(handle_, MakeTimeouts(TimeoutModel::Timeout, timeout_))) {
        platform::SetErrorText(std::string(name) +
                               ": time-outs refused; the port stays open until it is closed");
        return false;
    }
    return true;
}

void Port::RtsOffDtrOn() {
    CurrentSerial().EscapeCommFunction(handle_, platform::kClrRts);
    CurrentSerial().EscapeCommFunction(handle_, platform::kSetDtr);
}

std::int32_t Port::Open(const char* settings) {
    AbortTransfers();
    const std::lock_guard<std::recursive_mutex> lock(call_);
    CloseHeld();
    platform::ClearErrorText();
    // Characters 1 to 4 name the device, 5 is skipped, the mode text follows. A shorter text
    // is refused here rather than read past its end.
    if (settings == nullptr || ::strnlen(settings, 5) < 5) {
        platform::SetErrorText(NoSettingsText(settings));
        return 0;
    }
    char name[5];
    std::memcpy(name, settings, 4);
    name[4] = '\0';
    const platform::Handle h = CurrentSerial().OpenDevice(name);
    if (h == platform::kInvalidHandle || h == platform::kNoHandle) {
        if (platform::ErrorText().empty()) {
            platform::SetErrorText(std::string(name) + ": cannot be opened");
        }
        return 0;
    }
    SetHandle(h);
    if (!ConfigureLine(name, settings + 5)) {
        return 0;  // the device stays open until the next open or close
    }
    if (rules_.linesBeforeTimeouts) {
        RtsOffDtrOn();
        if (!InstallTimeouts(name)) {
            return 0;
        }
    } else {
        if (!InstallTimeouts(name)) {
            return 0;
        }
        RtsOffDtrOn();
    }
    return rules_.openReturnsHandle ? static_cast<std::int32_t>(handle_) : 1;
}

std::string NoSettingsText(const char* settings) {
    if (settings == nullptr) {
        return "no settings string (NULL)";
    }
    return std::string("settings string \"") + settings +
           "\" too short: it names the port in characters 1 to 4 and the mode text from the "
           "sixth on, as in \"COM1:2400,N,8,1\"";
}

std::int32_t Port::SendByte(std::int32_t value) {
    const std::lock_guard<std::recursive_mutex> lock(call_);
    if (!IsOpen() && !rules_.sendWithoutPortWaits) {
        return 0;
    }
    platform::SerialDevices& devices = CurrentSerial();
    devices.ClearCommError(handle_);
    const bool sent = devices.TransmitCommChar(handle_, static_cast<std::uint8_t>(value & 0xFF));
    DELAY(2);
    return sent ? 1 : 0;
}

std::int32_t Port::ReadByte() {
    const std::lock_guard<std::recursive_mutex> lock(call_);
    if (!IsOpen()) {
        return rules_.readByteWithoutPort;
    }
    platform::SerialDevices& devices = CurrentSerial();
    devices.ClearCommError(handle_);
    std::uint8_t byte = 0;
    std::uint32_t count = 0;
    devices.ReadFile(handle_, &byte, 1, count);
    return count == 0 ? -1 : static_cast<std::int32_t>(byte);
}

std::int32_t Port::SendString(const char* text) {
    const std::lock_guard<std::recursive_mutex> lock(call_);
    std::uint32_t count = 0;
    CurrentSerial().WriteFile(handle_, text, static_cast<std::uint32_t>(std::strlen(text)), count);
    return static_cast<std::int32_t>(count);
}

std::int32_t Port::ReadString(char* buffer) {
    const std::lock_guard<std::recursive_mutex> lock(call_);
    const auto n = static_cast<std::uint32_t>(std::strlen(buffer));
    if (n == 0) {
        return 0;
    }
    std::uint32_t count = 0;
    CurrentSerial().ReadFile(handle_, buffer, n, count);
    return static_cast<std::int32_t>(count);
}

std::int32_t Port::SetTimeout(TimeoutModel model, std::int32_t t) {
    const std::lock_guard<std::recursive_mutex> lock(call_);
    const std::int32_t previous = timeout_;
    if (!CurrentSerial().SetCommTimeouts(handle_, MakeTimeouts(model, t))) {
        return -1;
    }
    timeout_ = t;
    return previous;
}

std::int32_t Port::SetLength(std::int32_t n) {
    const std::lock_guard<std::recursive_mutex> lock(call_);
    const std::int32_t previous = length_;
    length_ = n;
    return previous;
}

void Port::FixedRead(char* buffer) {
    const std::lock_guard<std::recursive_mutex> lock(call_);
    if (rules_.fixedReadSkipsEmptyText && buffer[0] == '\0') {
        return;
    }
    buffer[0] = '\0';
    const std::int32_t length = length_;
    for (std::int32_t i = 0; i < length; ++i) {
        const std::int32_t b = ReadByte();
        if (b < 0) {
            std::memcpy(buffer, kTimeoutText, sizeof kTimeoutText);
            return;
        }
        buffer[i] = static_cast<char>(b);
    }
    // A length of 0 or below has read nothing and leaves the empty text written above; the
    // terminator never goes in front of the buffer.
    if (length > 0) {
        buffer[length] = '\0';
    }
}

std::int32_t Port::Purge(std::uint32_t flags) {
    const std::lock_guard<std::recursive_mutex> lock(call_);
    return CurrentSerial().PurgeComm(handle_, flags) ? 1 : 0;
}

std::int32_t Port::ModemStatus(std::uint32_t bit) {
    const std::lock_guard<std::recursive_mutex> lock(call_);
    std::uint32_t status = 0;
    if (!CurrentSerial().GetCommModemStatus(handle_, status)) {
        return 0;
    }
    return (status & bit) != 0 ? 1 : 0;
}

std::int32_t Port::Escape(std::uint32_t on, std::uint32_t off, std::int32_t value) {
    const std::lock_guard<std::recursive_mutex> lock(call_);
    return CurrentSerial().EscapeCommFunction(handle_, value != 0 ? on : off) ? 1 : 0;
}

std::int32_t Port::Break(std::int32_t on) {
    const std::lock_guard<std::recursive_mutex> lock(call_);
    platform::SerialDevices& devices = CurrentSerial();
    return (on != 0 ? devices.SetCommBreak(handle_) : devices.ClearCommBreak(handle_)) ? 1 : 0;
}

}  // namespace kordel
