#include "kordel/serial/Port.h"

#include <cstring>
#include <string>

#include "kordel.h"
#include "kordel/platform/Backend.h"
#include "kordel/platform/ErrorText.h"
#include "kordel/serial/State.h"

namespace kordel {

using platform::Current;

namespace {
constexpr char kTimeoutText[] = "Fehler";
}

Port Port::Single() {
    return Port(kSinglePortRules, COM, READTIME, READLENGTH);
}

Port Port::Slot(int index) {
    return Port(kIndexedPortRules, DMCOM[index], DMOUT[index], DMLEN[index]);
}

void Port::Close() {
    if (handle_ != platform::kNoHandle) {
        Current().CloseHandle(handle_);
    }
    handle_ = platform::kNoHandle;
    if (rules_.closeResetsHard) {
        HARD = 0;
    }
}

void Port::CloseAsCaller() {
    if (rules_.closeDelayMs > 0) {
        DELAY(rules_.closeDelayMs);
    }
    Close();
}

bool Port::ConfigureLine(const char* name, const char* mode) {
    platform::Backend& backend = Current();
    backend.ClearCommError(handle_);
    platform::Dcb dcb;
    backend.GetCommState(handle_, dcb);  // its result is not examined
    dcb.fBinary = 1;
    dcb.fDtrControl = platform::kDtrControlDisable;
    dcb.fRtsControl = platform::kRtsControlDisable;
    dcb.fAbortOnError = 0;
    if (!backend.BuildCommDcb(mode, dcb)) {
        platform::SetErrorText(std::string(name) + ": mode text \"" + mode +
                               "\" not accepted (rate,parity,data bits,stop bits as in "
                               "\"2400,N,8,1\"); the port stays open until it is closed");
        return false;
    }
    if (!backend.SetCommState(handle_, dcb)) {
        platform::SetErrorText(std::string(name) +
                               ": configuration refused: the device takes no \"" + mode +
                               "\"; the port stays open until it is closed");
        return false;
    }
    return true;
}

bool Port::InstallTimeouts(const char* name) {
    if (!Current().SetCommTimeouts(handle_, MakeTimeouts(TimeoutModel::Timeout, timeout_))) {
        platform::SetErrorText(std::string(name) +
                               ": time-outs refused; the port stays open until it is closed");
        return false;
    }
    return true;
}

void Port::RtsOffDtrOn() {
    Current().EscapeCommFunction(handle_, platform::kClrRts);
    Current().EscapeCommFunction(handle_, platform::kSetDtr);
}

std::int32_t Port::Open(const char* settings) {
    Close();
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
    const platform::Handle h = Current().OpenDevice(name);
    if (h == platform::kInvalidHandle || h == platform::kNoHandle) {
        handle_ = platform::kNoHandle;
        if (platform::ErrorText().empty()) {
            platform::SetErrorText(std::string(name) + ": cannot be opened");
        }
        return 0;
    }
    handle_ = h;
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
    if (!IsOpen() && !rules_.sendWithoutPortWaits) {
        return 0;
    }
    platform::Backend& backend = Current();
    backend.ClearCommError(handle_);
    const bool sent = backend.TransmitCommChar(handle_, static_cast<std::uint8_t>(value & 0xFF));
    DELAY(2);
    return sent ? 1 : 0;
}

std::int32_t Port::ReadByte() {
    if (!IsOpen()) {
        return rules_.readByteWithoutPort;
    }
    platform::Backend& backend = Current();
    backend.ClearCommError(handle_);
    std::uint8_t byte = 0;
    std::uint32_t count = 0;
    backend.ReadFile(handle_, &byte, 1, count);
    return count == 0 ? -1 : static_cast<std::int32_t>(byte);
}

std::int32_t Port::SendString(const char* text) {
    std::uint32_t count = 0;
    Current().WriteFile(handle_, text, static_cast<std::uint32_t>(std::strlen(text)), count);
    return static_cast<std::int32_t>(count);
}

std::int32_t Port::ReadString(char* buffer) {
    const auto n = static_cast<std::uint32_t>(std::strlen(buffer));
    if (n == 0) {
        return 0;
    }
    std::uint32_t count = 0;
    Current().ReadFile(handle_, buffer, n, count);
    return static_cast<std::int32_t>(count);
}

std::int32_t Port::SetTimeout(TimeoutModel model, std::int32_t t) {
    const std::int32_t previous = timeout_;
    if (!Current().SetCommTimeouts(handle_, MakeTimeouts(model, t))) {
        return -1;
    }
    timeout_ = t;
    return previous;
}

std::int32_t Port::SetLength(std::int32_t n) {
    const std::int32_t previous = length_;
    length_ = n;
    return previous;
}

void Port::FixedRead(char* buffer) {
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
    return Current().PurgeComm(handle_, flags) ? 1 : 0;
}

std::int32_t Port::ModemStatus(std::uint32_t bit) {
    std::uint32_t status = 0;
    if (!Current().GetCommModemStatus(handle_, status)) {
        return 0;
    }
    return (status & bit) != 0 ? 1 : 0;
}

std::int32_t Port::Escape(std::uint32_t on, std::uint32_t off, std::int32_t value) {
    return Current().EscapeCommFunction(handle_, value != 0 ? on : off) ? 1 : 0;
}

std::int32_t Port::Break(std::int32_t on) {
    platform::Backend& backend = Current();
    return (on != 0 ? backend.SetCommBreak(handle_) : backend.ClearCommBreak(handle_)) ? 1 : 0;
}

}  // namespace kordel
