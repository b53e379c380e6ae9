#include "reader/protocols/SerialSettings.h"

#include <bit>

namespace tessaro::protocols {

std::string SerialSettings::ModeText() const {
    std::string stop = stopBits == 1.5 ? "1.5" : std::to_string(static_cast<int>(stopBits));
    return std::to_string(baud) + ',' + parity + ',' + std::to_string(dataBits) + ',' + stop;
}

bool ParityBitRight(unsigned byte, char parity) {
    const int ones = std::popcount(byte & 0xFFu);
    switch (parity) {
        case 'O':
            return ones % 2 == 1;
        case 'E':
            return ones % 2 == 0;
        case 'M':
            return (byte & 0x80) != 0;
        default:  // S, N
            return (byte & 0x80) == 0;
    }
}

}  // namespace tessaro::protocols
