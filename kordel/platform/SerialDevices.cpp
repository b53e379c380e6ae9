#include "kordel/platform/SerialDevices.h"

#include <atomic>

#include "kordel/platform/ModeText.h"

namespace kordel::platform {

namespace {
std::atomic<SerialDevices*> selected{nullptr};
}

bool SerialDevices::BuildCommDcb(const char* mode, Dcb& dcb) {
    return ParseModeText(mode, dcb);
}

bool SerialDevices::SetCommBreak(Handle h) {
    return EscapeCommFunction(h, kSetBreak);
}

bool SerialDevices::ClearCommBreak(Handle h) {
    return EscapeCommFunction(h, kClrBreak);
}

bool SerialDevices::TransmitCommChar(Handle h, std::uint8_t byte) {
    std::uint32_t count = 0;
    return WriteFile(h, &byte, 1, count) && count == 1;
}

SerialDevices& CurrentSerial() {
    SerialDevices* devices = selected.load();
    return devices != nullptr ? *devices : NativeSerial();
}

SerialDevices* SelectSerial(SerialDevices* devices) {
    return selected.exchange(devices);
}

}  // namespace kordel::platform
