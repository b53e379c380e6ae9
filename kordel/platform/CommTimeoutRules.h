// The COMMTIMEOUTS rules as pure functions of (time-outs, progress of a transfer, clock).
// Backends only feed them: wait for data at most as long as ReadWait says, then ask again.
//
// Read of n bytes (Win32 semantics):
//   - total limit  = ReadTotalTimeoutMultiplier * n + ReadTotalTimeoutConstant, counted from
//     the start of the read; both 0 means no total limit;
//   - interval limit = ReadIntervalTimeout, counted from the last received byte, so it only runs
//     once a first byte came; 0 means no interval limit;
//   - ReadIntervalTimeout = MAXDWORD with both total values 0: return at once with what is
//     there; with multiplier MAXDWORD and 0 < constant < MAXDWORD: return as soon as anything is
//     there, else after constant milliseconds.
// Write of n bytes: total = WriteTotalTimeoutMultiplier * n + WriteTotalTimeoutConstant, both 0
// meaning no limit.
#pragma once

#include <cstdint>
#include <optional>

#include "kordel/platform/Types.h"

namespace kordel::platform {

struct ReadProgress {
    std::uint32_t requested = 0;   // n
    std::uint32_t received = 0;    // bytes received so far
    std::uint32_t started = 0;     // counter reading at the start of the read
    std::uint32_t lastByteAt = 0;  // counter reading when the last byte came (received > 0)
};

struct ReadWait {
    enum class Kind { Done, Wait, Forever };
    Kind kind = Kind::Done;
    std::uint32_t ms = 0;  // for Wait: at most this long for the next byte, then ask again

    bool operator==(const ReadWait&) const = default;
};

// What a read does now that no further byte is waiting: finish (Done), wait at most ms for
// the next byte (Wait, ms > 0), or wait without limit (Forever).
ReadWait NextReadWait(const CommTimeouts& timeouts, const ReadProgress& progress,
                      std::uint32_t now);

// The total time a write of n bytes may take, or nullopt for no limit.
std::optional<std::uint64_t> WriteTimeLimit(const CommTimeouts& timeouts, std::uint32_t n);

}  // namespace kordel::platform
