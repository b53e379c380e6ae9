#include "reader/protocols/SerialSettings.h"

namespace tessaro::protocols {

std::string SerialSettings::ModeText() const {
    std::string stop = stopBits == 1.5 ? "1.5" : std::to_string(static_cast<int>(stopBits));
    return std::to_string(baud) + ',' + parity + ',' + std::to_string(dataBits) + ',' + stop;
}

}  // namespace tessaro::protocols
