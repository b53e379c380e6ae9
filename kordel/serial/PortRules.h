// How the single port and the eight indexed slots differ. Both run the one implementation in
// Port.cpp; this table is the only place where their behaviour diverges.
#pragma once

#include <cstdint>

namespace kordel {

struct PortRules {
    // Closing resets the selected interface type HARD to 0 (the single port does, a slot does not).
    bool closeResetsHard;
    // The caller's close waits this long first (CLOSECOM: 1 ms; IX_CLOSECOM: none).
    std::uint32_t closeDelayMs;
    // The last open steps: RTS off and DTR on before the time-outs (slots) or after (single).
    bool linesBeforeTimeouts;
    // A successful open returns the port's handle (slots) or 1 (single).
    bool openReturnsHandle;
    // Reading a byte with no port open gives this (-1 single, 0 slots), without waiting.
    std::int32_t readByteWithoutPort;
    // Sending a byte with no port open still busy waits the 2 ms (single) or returns at once.
    bool sendWithoutPortWaits;
    // A fixed-length read into an empty text does nothing (slots) or reads (single).
    bool fixedReadSkipsEmptyText;
};

inline constexpr PortRules kSinglePortRules{
    .closeResetsHard = true,
    .closeDelayMs = 1,
    .linesBeforeTimeouts = false,
    .openReturnsHandle = false,
    .readByteWithoutPort = -1,
    .sendWithoutPortWaits = true,
    .fixedReadSkipsEmptyText = false,
};

inline constexpr PortRules kIndexedPortRules{
    .closeResetsHard = false,
    .closeDelayMs = 0,
    .linesBeforeTimeouts = true,
    .openReturnsHandle = true,
    .readByteWithoutPort = 0,
    .sendWithoutPortWaits = false,
    .fixedReadSkipsEmptyText = true,
};

}  // namespace kordel
