// The single-port exports: thin shims over Port::Single(), the one way to the single port.
#include "kordel.h"
#include "kordel/platform/ErrorText.h"
#include "kordel/platform/Types.h"
#include "kordel/serial/ExportGuard.h"
#include "kordel/serial/Port.h"

using kordel::Guarded;
using kordel::Port;
using kordel::TimeoutModel;
namespace platform = kordel::platform;

extern "C" {

int32_t KORDEL_CALL OPENCOM(const char* settings) {
    if (settings == nullptr) {
        Guarded([] { platform::SetErrorText(kordel::NoSettingsText(nullptr)); });
        return 0;
    }
    return Guarded<int32_t>(0, [&] { return Port::Single().Open(settings); });
}

void KORDEL_CALL CLOSECOM(void) {
    Guarded([] { Port::Single().CloseAsCaller(); });
}

int32_t KORDEL_CALL FLUSHIN(void) {
    return Guarded<int32_t>(0, [] { return Port::Single().Purge(platform::kPurgeRxClear); });
}

int32_t KORDEL_CALL FLUSHOUT(void) {
    return Guarded<int32_t>(0, [] { return Port::Single().Purge(platform::kPurgeTxClear); });
}

int32_t KORDEL_CALL SENDBYTE(int32_t value) {
    return Guarded<int32_t>(0, [&] { return Port::Single().SendByte(value); });
}

int32_t KORDEL_CALL READBYTE(void) {
    return Guarded<int32_t>(-1, [] { return Port::Single().ReadByte(); });
}

int32_t KORDEL_CALL SENDSTRING(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    return Guarded<int32_t>(0, [&] { return Port::Single().SendString(text); });
}

int32_t KORDEL_CALL READSTRING(char* buffer) {
    if (buffer == nullptr) {
        return 0;
    }
    return Guarded<int32_t>(0, [&] { return Port::Single().ReadString(buffer); });
}

int32_t KORDEL_CALL TIMEOUT(int32_t t) {
    return Guarded<int32_t>(-1,
                            [&] { return Port::Single().SetTimeout(TimeoutModel::Timeout, t); });
}

int32_t KORDEL_CALL TIMEOUTOLD(int32_t t) {
    return Guarded<int32_t>(-1,
                            [&] { return Port::Single().SetTimeout(TimeoutModel::TimeoutOld, t); });
}

int32_t KORDEL_CALL CTS(void) {
    return Guarded<int32_t>(0, [] { return Port::Single().ModemStatus(platform::kMsCtsOn); });
}

int32_t KORDEL_CALL DCD(void) {
    return Guarded<int32_t>(0, [] { return Port::Single().ModemStatus(platform::kMsRlsdOn); });
}

int32_t KORDEL_CALL DSR(void) {
    return Guarded<int32_t>(0, [] { return Port::Single().ModemStatus(platform::kMsDsrOn); });
}

int32_t KORDEL_CALL RI(void) {
    return Guarded<int32_t>(0, [] { return Port::Single().ModemStatus(platform::kMsRingOn); });
}

int32_t KORDEL_CALL TXD(int32_t on) {
    return Guarded<int32_t>(0, [&] { return Port::Single().Break(on); });
}

int32_t KORDEL_CALL RTS(int32_t on) {
    return Guarded<int32_t>(
        0, [&] { return Port::Single().Escape(platform::kSetRts, platform::kClrRts, on); });
}

int32_t KORDEL_CALL DTR(int32_t on) {
    return Guarded<int32_t>(
        0, [&] { return Port::Single().Escape(platform::kSetDtr, platform::kClrDtr, on); });
}

int32_t KORDEL_CALL STRLENGTH(int32_t n) {
    return Port::Single().SetLength(n);
}

void KORDEL_CALL STRREAD(char* buffer) {
    if (buffer == nullptr) {
        return;
    }
    Guarded([&] { Port::Single().FixedRead(buffer); });
}

}  // extern "C"
