// The 14-byte ASCII type that answers a "D" from the host (Metex M-38xx/M-46xx, Voltcraft
// M-36xx/ME-xx and their relatives): 7N2 at 1200 baud (most) or 600 baud.
#pragma once

#include "reader/protocols/Protocol.h"

namespace tessaro::protocols {

class AsciiD final : public Protocol {
  public:
    explicit AsciiD(int baud);
    std::optional<Reading> Decode(std::span<const std::uint8_t> frame) const override;
    Frame Encode(const Reading& reading) const override;
};

}  // namespace tessaro::protocols
