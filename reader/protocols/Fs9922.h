// The FS9922-DMM4 type: 14 bytes at 2400 8N1, sent over and over.
#pragma once

#include <memory>

#include "reader/protocols/Protocol.h"

namespace tessaro::protocols {

class Fs9922 final : public Protocol {
  public:
    Fs9922();
    std::optional<Reading> Decode(std::span<const std::uint8_t> frame) const override;
    Frame Encode(const Reading& reading) const override;
};

}  // namespace tessaro::protocols
