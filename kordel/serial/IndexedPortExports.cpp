// The indexed exports: the index is tested first (0 to 7), before any other step; then the
// slot's Port does the rest.
#include <string>

#include "kordel.h"
#include "kordel/platform/ErrorText.h"
#include "kordel/platform/Types.h"
#include "kordel/serial/ExportGuard.h"
#include "kordel/serial/Port.h"
#include "kordel/serial/State.h"

using kordel::Port;
using kordel::TimeoutModel;
namespace platform = kordel::platform;

namespace {

bool ValidIndex(int32_t index) {
    return index >= 0 && index < kordel::kSlotCount;
}

// badIndex for an index outside 0 to 7; failure when the body throws.
template <typename Body>
int32_t OnSlot(int32_t index, int32_t badIndex, int32_t failure, Body&& body) noexcept {
    if (!ValidIndex(index)) {
        return badIndex;
    }
    return kordel::Guarded<int32_t>(failure, [&] {
        Port& port = Port::Slot(index);
        return body(port);
    });
}

}  // namespace

extern "C" {

int32_t KORDEL_CALL IX_OPENCOM(int32_t index, const char* settings) {
    if (!ValidIndex(index) || settings == nullptr) {
        kordel::Guarded([&] {
            platform::SetErrorText(!ValidIndex(index)
                                       ? "slot " + std::to_string(index) + ": no such slot (0 to 7)"
                                       : kordel::NoSettingsText(nullptr));
        });
        return 0;
    }
    return OnSlot(index, 0, 0, [&](Port& p) { return p.Open(settings); });
}

int32_t KORDEL_CALL IX_CLOSECOM(int32_t index) {
    return OnSlot(index, -1, 0, [](Port& p) {
        p.CloseAsCaller();
        return 0;
    });
}

int32_t KORDEL_CALL IX_STRLENGTH(int32_t index, int32_t n) {
    return OnSlot(index, -1, -1, [&](Port& p) { return p.SetLength(n); });
}

void KORDEL_CALL IX_STRREAD(int32_t index, char* buffer) {
    if (buffer == nullptr) {
        return;
    }
    OnSlot(index, 0, 0, [&](Port& p) {
        p.FixedRead(buffer);
        return 0;
    });
}

int32_t KORDEL_CALL IX_TIMEOUT(int32_t index, int32_t t) {
    return OnSlot(index, -1, -1, [&](Port& p) { return p.SetTimeout(TimeoutModel::Timeout, t); });
}

int32_t KORDEL_CALL IX_TIMEOUTOLD(int32_t index, int32_t t) {
    return OnSlot(index, -1, -1,
                  [&](Port& p) { return p.SetTimeout(TimeoutModel::TimeoutOld, t); });
}

int32_t KORDEL_CALL IX_SENDBYTE(int32_t index, int32_t value) {
    return OnSlot(index, -1, 0, [&](Port& p) { return p.SendByte(value); });
}

int32_t KORDEL_CALL IX_READBYTE(int32_t index) {
    return OnSlot(index, -1, -1, [](Port& p) { return p.ReadByte(); });
}

int32_t KORDEL_CALL IX_SENDSTRING(int32_t index, const char* text) {
    if (text == nullptr) {
        return 0;
    }
    return OnSlot(index, 0, 0, [&](Port& p) { return p.SendString(text); });
}

int32_t KORDEL_CALL IX_READSTRING(int32_t index, char* buffer) {
    if (buffer == nullptr) {
        return 0;
    }
    return OnSlot(index, 0, 0, [&](Port& p) { return p.ReadString(buffer); });
}

int32_t KORDEL_CALL IX_RTS(int32_t index, int32_t on) {
    return OnSlot(index, 0, 0,
                  [&](Port& p) { return p.Escape(platform::kSetRts, platform::kClrRts, on); });
}

int32_t KORDEL_CALL IX_DTR(int32_t index, int32_t on) {
    return OnSlot(index, 0, 0,
                  [&](Port& p) { return p.Escape(platform::kSetDtr, platform::kClrDtr, on); });
}

int32_t KORDEL_CALL IX_TXD(int32_t index, int32_t on) {
    return OnSlot(index, 0, 0, [&](Port& p) { return p.Break(on); });
}

int32_t KORDEL_CALL IX_CTS(int32_t index) {
    return OnSlot(index, 0, 0, [](Port& p) { return p.ModemStatus(platform::kMsCtsOn); });
}

int32_t KORDEL_CALL IX_DCD(int32_t index) {
    return OnSlot(index, 0, 0, [](Port& p) { return p.ModemStatus(platform::kMsRlsdOn); });
}

int32_t KORDEL_CALL IX_DSR(int32_t index) {
    return OnSlot(index, 0, 0, [](Port& p) { return p.ModemStatus(platform::kMsDsrOn); });
}

int32_t KORDEL_CALL IX_RI(int32_t index) {
    return OnSlot(index, 0, 0, [](Port& p) { return p.ModemStatus(platform::kMsRingOn); });
}

}  // extern "C"
