// The UNI-T UT71x type: 11 bytes at 2400 7O1, sent over and over (UT71A..E, Voltcraft VC-920,
// VC-940, VC-960, Tenma 72-7730/7732).
#pragma once

#include "reader/protocols/Protocol.h"

namespace tessaro::protocols {

class Ut71x final : public Protocol {
  public:
    Ut71x();
    std::optional<Reading> Decode(std::span<const std::uint8_t> frame) const override;
    Frame Encode(const Reading& reading) const override;
};

}  // namespace tessaro::protocols
