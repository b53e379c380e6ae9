// The four general I/O commands on every box type, and the simulated signals of type 0.
#include <cmath>

#include "kordel/include/kordel.h"
#include "kordel/interface/BoxPort.h"

namespace kordel::box {

namespace {

// Simulation: 127 * w + 127, truncated, with t the system's millisecond clock in seconds.
// 6.283 stands where 2 pi would; the frequencies are 0.025 and 0.026 Hz.
std::int32_t simulatedInput(std::int32_t channel) {
    const double t = static_cast<double>(systemMilliseconds()) * 0.001;
    double w = 0;
    switch (channel) {
        case 1:
            w = std::sin(6.283 * 0.025 * t);
            break;
        case 2:
            w = std::cos(6.283 * 0.026 * t);
            break;
        case 3:
            w = std::sin(6.283 * 0.026 * t);
            break;
        case 4:
            w = std::cos(6.283 * 0.025 * t);
            break;
        default:
            return -1;
    }
    return static_cast<std::int32_t>(127 * w + 127);
}

// Wobrel: one conversion (176), then three reads of 210; channel 1 is the third answer and
// channel 2 the second.
std::int32_t wobrelInput(std::int32_t channel) {
    if (channel < 1 || channel > 2) {
        return 0;
    }
    SendByte(176);
    DELAY(1);
    SendByte(210);
    DELAY(1);
    ReceiveByte();
    SendByte(210);
    DELAY(1);
    const std::int32_t second = ReceiveByte();
    SendByte(210);
    DELAY(1);
    const std::int32_t third = ReceiveByte();
    return channel == 1 ? third : second;
}

// A command byte formed by adding the channel; only its low 8 bits go out, so the sum wraps
// instead of overflowing.
std::int32_t offsetCommand(std::int32_t base, std::int32_t channel) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(base) +
                                     static_cast<std::uint32_t>(channel));
}

std::int32_t sendThenRead(std::int32_t command) {
    SendByte(command);
    return ReceiveByte();
}

std::int32_t sendPair(std::int32_t command, std::int32_t value) {
    SendByte(command);
    return SendByte(value);
}

}  // namespace

std::int32_t DEZAUS(std::int32_t value) {
    switch (HARD) {
        case kDellomat:
        case kWobrel:
            return sendPair(81, value);
        case kOrvat:
        case kTrelvo:
            return sendPair(16, value);
        case kPalind:
            // The outputs are the upper four bits; the lower four always go out as ones.
            return sendPair(11, (value & 15) * 16 + 15);
        case kQuibra:
            return sendPair(72, value);
        default:  // simulation and unknown types have no outputs
            return 1;
    }
}

std::int32_t DEZEIN() {
    switch (HARD) {
        case kSimulation:
            return AEIN(1);
        case kDellomat:
        case kWobrel:
            return sendThenRead(211);
        case kOrvat:
        case kTrelvo:
            return sendThenRead(32);
        case kPalind: {
            const std::int32_t answer = sendThenRead(12);
            return answer < 0 ? 0 : answer >> 4;
        }
        case kQuibra:
            return sendThenRead(64);
        default:
            return 127;
    }
}

std::int32_t AEIN(std::int32_t channel) {
    switch (HARD) {
        case kSimulation:
            return simulatedInput(channel);
        case kDellomat:
            return sendThenRead(channel == 1 ? 60 : 58);
        case kOrvat:
        case kTrelvo:
            return sendThenRead(offsetCommand(47, channel));
        case kPalind: {
            SendByte(7);
            const std::int32_t answer = sendThenRead(channel);
            return answer < 0 ? 0 : answer;
        }
        case kWobrel:
            return wobrelInput(channel);
        case kQuibra:
            return sendThenRead(channel == 1 ? 48 : 50);
        default:
            return -1;
    }
}

std::int32_t AAUS(std::int32_t channel, std::int32_t value) {
    switch (HARD) {
        case kOrvat:
        case kTrelvo:
            return sendPair(offsetCommand(63, channel), value);
        case kQuibra:
            return sendPair(channel == 1 ? 58 : 60, value);
        default:
            return 0;
    }
}

}  // namespace kordel::box

extern "C" {

std::int32_t KORDEL_CALL DOUT(std::int32_t value) {
    const kordel::box::BoxCall call;
    return kordel::box::DEZAUS(value);
}

std::int32_t KORDEL_CALL DIN() {
    const kordel::box::BoxCall call;
    return kordel::box::DEZEIN();
}

std::int32_t KORDEL_CALL AIN(std::int32_t channel) {
    const kordel::box::BoxCall call;
    return kordel::box::AEIN(channel);
}

std::int32_t KORDEL_CALL AOUT(std::int32_t channel, std::int32_t value) {
    const kordel::box::BoxCall call;
    return kordel::box::AAUS(channel, value);
}

}  // extern "C"
