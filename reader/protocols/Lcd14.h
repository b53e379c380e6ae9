// Today's meter: the 14-byte LCD-segment frame at 2400 8N1, every byte carrying its position
// 1..14 in its high nibble (FS9721 type: Voltcraft VC-820/840, UNI-T UT60, and others). The
// frame's layout is reader/FrameFormat.h's, the one the window's decoder (mTessaro) reads.
//
// Decode is the strict form of the frame: a frame checks out only when all 14 positions arrive
// in order, every digit is a figure, a blank or the L of an overload, and at most one prefix and
// one unit are lit. The reader takes every frame whose positions arrived in order all the same
// (DisplayCells), and makes the window's reading text from its cells as mTessaro's decoder
// always has.
#pragma once

#include <vector>

#include "reader/protocols/FrameFormat.h"
#include "reader/protocols/Protocol.h"

namespace tessaro::protocols {

class Lcd14 final : public Protocol {
  public:
    Lcd14();
    std::optional<Reading> Decode(std::span<const std::uint8_t> frame) const override;
    Frame Encode(const Reading& reading) const override;
    // The cells of a frame whose 14 bytes carry their positions 1..14.
    std::optional<frames::Cells> DisplayCells(std::span<const std::uint8_t> frame) const override;

    // Decode's checks of the display on the cells as mTessaro keeps them (cells 1..14: the low
    // nibbles of bytes 1..14), whose positions were checked when they were read.
    static std::optional<Reading> DecodeCells(const frames::Cells& cells);

    // Every symbol the cells light, without Decode's checks: the prefixes and units in frame
    // order (a frame the meter cannot send may light several), the annunciators, and whether a
    // digit shows the L of an overload.
    struct Symbols {
        std::vector<Prefix> prefixes;
        std::vector<Unit> units;
        Annunciators annunciators;
        bool overload = false;
    };
    static Symbols LitSymbols(const frames::Cells& cells);
};

}  // namespace tessaro::protocols
