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
    // The bits of one character on the line: start bit, data bits, parity bit, stop bits (10
    // for "2400,N,8,1").
    double CharacterBits() const { return 1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits; }
    bool operator==(const SerialSettings&) const = default;
};

// Whether the eighth bit of a 7-bit character received with it is the parity bit that `parity`
// asks for (O, E: the count of ones in all eight bits; M: set; S: clear); with no parity (N),
// whether the bit is clear.
bool ParityBitRight(unsigned byte, char parity);

}  // namespace tessaro::protocols
