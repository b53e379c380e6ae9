// The line settings a meter protocol needs, and their mode text as the serial library takes it
// after the port name of a settings string ("COM1:" + ModeText()).
#pragma once

#include <string>

namespace tessaro::protocols {

struct SerialSettings {
    int baud = 2400;
    char parity = 'N';  // 'N', 'O', 'E', 'M', 'S'
    int dataBits = 8;
    double stopBits = 1;  // 1, 1.5 or 2

    // "2400,N,8,1", "19200,O,7,1", "600,N,7,2", "2400,N,8,1.5".
    std::string ModeText() const;
    bool operator==(const SerialSettings&) const = default;
};

}  // namespace tessaro::protocols
