// The indexed exports: the index is tested first (0 to 7), then the slot's Port does the rest.
#include "kordel.h"
#include "kordel/platform/Types.h"
#include "kordel/serial/ExportGuard.h"
#include "kordel/serial/Port.h"
#include "kordel/serial/State.h"

using kordel::Guarded;
using kordel::Port;
using kordel::TimeoutModel;
namespace platform = kordel::platform;

namespace {

bool ValidIndex(int32_t index) {
    return index >= 0 && index < kordel::kSlotCount;
}

}  // namespace

extern "C" {

int32_t KORDEL_CALL IX_OPENCOM(int32_t index, const char* settings) {
    if (!ValidIndex(index) || settings == nullptr) {
        return 0;
    }
    return Guarded<int32_t>(0, [&] { return Port::Slot(index).Open(settings); });
}

int32_t KORDEL_CALL IX_CLOSECOM(int32_t index) {
    if (!ValidIndex(index)) {
        return -1;
    }
    Guarded([&] { Port::Slot(index).CloseAsCaller(); });
    return 0;
}

int32_t KORDEL_CALL IX_STRLENGTH(int32_t index, int32_t n) {
    if (!ValidIndex(index)) {
        return -1;
    }
    return Port::Slot(index).SetLength(n);
}

void KORDEL_CALL IX_STRREAD(int32_t index, char* buffer) {
    if (!ValidIndex(index) || buffer == nullptr) {
        return;
    }
    Guarded([&] { Port::Slot(index).FixedRead(buffer); });
}

int32_t KORDEL_CALL IX_TIMEOUT(int32_t index, int32_t t) {
    if (!ValidIndex(index)) {
        return -1;
    }
    return Guarded<int32_t>(-1,
                            [&] { return Port::Slot(index).SetTimeout(TimeoutModel::Timeout, t); });
}

int32_t KORDEL_CALL IX_TIMEOUTOLD(int32_t index, int32_t t) {
    if (!ValidIndex(index)) {
        return -1;
    }
    return Guarded<int32_t>(
        -1, [&] { return Port::Slot(index).SetTimeout(TimeoutModel::TimeoutOld, t); });
}

int32_t KORDEL_CALL IX_SENDBYTE(int32_t index, int32_t value) {
    if (!ValidIndex(index)) {
        return -1;
    }
    return Guarded<int32_t>(0, [&] { return Port::Slot(index).SendByte(value); });
}

int32_t KORDEL_CALL IX_READBYTE(int32_t index) {
    if (!ValidIndex(index)) {
        return -1;
    }
    return Guarded<int32_t>(-1, [&] { return Port::Slot(index).ReadByte(); });
}

int32_t KORDEL_CALL IX_SENDSTRING(int32_t index, const char* text) {
    if (!ValidIndex(index) || text == nullptr) {
        return 0;
    }
    return Guarded<int32_t>(0, [&] { return Port::Slot(index).SendString(text); });
}

int32_t KORDEL_CALL IX_READSTRING(int32_t index, char* buffer) {
    if (!ValidIndex(index) || buffer == nullptr) {
        return 0;
    }
    return Guarded<int32_t>(0, [&] { return Port::Slot(index).ReadString(buffer); });
}

int32_t KORDEL_CALL IX_RTS(int32_t index, int32_t on) {
    if (!ValidIndex(index)) {
        return 0;
    }
    return Guarded<int32_t>(
        0, [&] { return Port::Slot(index).Escape(platform::kSetRts, platform::kClrRts, on); });
}

int32_t KORDEL_CALL IX_DTR(int32_t index, int32_t on) {
    if (!ValidIndex(index)) {
        return 0;
    }
    return Guarded<int32_t>(
        0, [&] { return Port::Slot(index).Escape(platform::kSetDtr, platform::kClrDtr, on); });
}

int32_t KORDEL_CALL IX_TXD(int32_t index, int32_t on) {
    if (!ValidIndex(index)) {
        return 0;
    }
    return Guarded<int32_t>(0, [&] { return Port::Slot(index).Break(on); });
}

int32_t KORDEL_CALL IX_CTS(int32_t index) {
    if (!ValidIndex(index)) {
        return 0;
    }
    return Guarded<int32_t>(0, [&] { return Port::Slot(index).ModemStatus(platform::kMsCtsOn); });
}

int32_t KORDEL_CALL IX_DCD(int32_t index) {
    if (!ValidIndex(index)) {
        return 0;
    }
    return Guarded<int32_t>(0, [&] { return Port::Slot(index).ModemStatus(platform::kMsRlsdOn); });
}

int32_t KORDEL_CALL IX_DSR(int32_t index) {
    if (!ValidIndex(index)) {
        return 0;
    }
    return Guarded<int32_t>(0, [&] { return Port::Slot(index).ModemStatus(platform::kMsDsrOn); });
}

int32_t KORDEL_CALL IX_RI(int32_t index) {
    if (!ValidIndex(index)) {
        return 0;
    }
    return Guarded<int32_t>(0, [&] { return Port::Slot(index).ModemStatus(platform::kMsRingOn); });
}

}  // extern "C"
