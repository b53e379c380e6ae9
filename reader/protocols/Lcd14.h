// Today's meter: the 14-byte LCD-segment frame at 2400 8N1, every byte carrying its position
// 1..14 in its high nibble (FS9721 type: Voltcraft VC-820/840, UNI-T UT60, and others).
//
// This is the strict form of the frame for the meter seam: a frame counts only when all 14
// positions arrive in order and every digit is a digit, a blank or the L of an overload. The
// reading text of the window keeps its own decoder (mTessaro), which stays as it is.
#pragma once

#include "reader/protocols/Protocol.h"

namespace tessaro::protocols {

class Lcd14 final : public Protocol {
  public:
    Lcd14();
    std::optional<Reading> Decode(std::span<const std::uint8_t> frame) const override;
    Frame Encode(const Reading& reading) const override;
};

}  // namespace tessaro::protocols
