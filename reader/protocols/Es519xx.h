// The Cyrustek ES519xx type (ES51922 frame layout): 14 bytes at 7O1, sent over and over, at
// 19200 baud (ES51922: UNI-T UT61E and others) or at 2400 baud.
#pragma once

#include "reader/protocols/Protocol.h"

namespace tessaro::protocols {

class Es519xx final : public Protocol {
  public:
    explicit Es519xx(int baud);
    std::optional<Reading> Decode(std::span<const std::uint8_t> frame) const override;
    Frame Encode(const Reading& reading) const override;
};

}  // namespace tessaro::protocols
