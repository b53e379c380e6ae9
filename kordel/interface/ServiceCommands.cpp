// The controller boxes' service commands: reset, battery, push button, status port, registers
// and memory; and RC, the decay curve computed from the stopwatch.
#include <cmath>

#include "kordel/include/kordel.h"
#include "kordel/interface/BoxPort.h"

namespace {

using namespace kordel;
using namespace kordel::box;

// The memory commands: the Orvat's command byte, or the Palind's and a 4 ms pause; then the
// address, high byte first (the division truncates toward zero).
void sendMemoryCommand(std::int32_t orvat, std::int32_t palind, std::int32_t address) {
    if (HARD == kOrvat) {
        SendByte(orvat);
    } else {
        SendByte(palind);
        DELAY(4);
    }
    SendByte(address / 256);
    SendByte(address & 255);
}

}  // namespace

extern "C" {

// Ten passes of 0 and 14 ms each (2 ms after the byte, then 2 and 10 ms), then both purges.
std::int32_t KORDEL_CALL SYSTEMRESET() {
    const BoxCall call;
    for (int i = 0; i < 10; ++i) {
        SendByte(0);
        DELAY(2);
        DELAY(10);
    }
    FLUSHIN();
    return FLUSHOUT();
}

// Palind channel 4: 25 * 1290 / 470 per full scale of 255, truncated, times 100. In integers,
// raw * 32250 / 119850 is raw * 215 / 799, which no raw value from 1 to 255 divides evenly, so
// the truncation matches the real-valued formula exactly.
std::int32_t KORDEL_CALL UBAT() {
    const BoxCall call;
    SYSTEMRESET();
    SendByte(7);
    SendByte(4);
    std::int32_t raw = ReceiveByte();
    if (raw < 0) {
        raw = 0;
    }
    return 100 * (raw * 215 / 799);
}

std::int32_t KORDEL_CALL TASTER() {
    const BoxCall call;
    SendByte(13);
    return ReceiveByte() == 0 ? 1 : 0;
}

std::int32_t KORDEL_CALL STAUS(std::int32_t value) {
    const BoxCall call;
    SendByte(14);
    return SendByte(value < 0 ? 0 : value);
}

std::int32_t KORDEL_CALL STEIN() {
    const BoxCall call;
    SendByte(15);
    return ReceiveByte() == 0 ? 0 : 1;
}

std::int32_t KORDEL_CALL REGAUS(std::int32_t reg, std::int32_t value) {
    const BoxCall call;
    if (!controllerBoxSelected()) {
        return -1;
    }
    SendByte(HARD == kOrvat ? 100 : 17);
    SendByte(reg);
    return SendByte(value);
}

std::int32_t KORDEL_CALL REGEIN(std::int32_t reg) {
    const BoxCall call;
    if (!controllerBoxSelected()) {
        return -1;
    }
    SendByte(HARD == kOrvat ? 101 : 16);
    SendByte(reg);
    return ReceiveByte();
}

std::int32_t KORDEL_CALL RAMAUS(std::int32_t value, std::int32_t address) {
    const BoxCall call;
    if (!controllerBoxSelected()) {
        return -1;
    }
    sendMemoryCommand(98, 19, address);
    return SendByte(value);
}

std::int32_t KORDEL_CALL RAMEIN(std::int32_t address) {
    const BoxCall call;
    if (!controllerBoxSelected()) {
        return -1;
    }
    sendMemoryCommand(99, 18, address);
    return ReceiveByte();
}

// 255 * e^(-t / 1 s), truncated. The elapsed time is taken unsigned, as TIME takes it, so the
// curve stays at 0 instead of overflowing once the stopwatch passes 2^31 ms.
std::int32_t KORDEL_CALL RC() {
    const double t = static_cast<double>(static_cast<std::uint32_t>(TIMEREAD())) * 0.001;
    return static_cast<std::int32_t>(255.0 * std::exp(-t / 1.0));
}

}  // extern "C"
