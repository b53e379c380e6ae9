#include "kordel/platform/CommTimeoutRules.h"

#include <algorithm>

namespace kordel::platform {

namespace {

ReadWait WaitAtMost(std::uint64_t ms) {
    if (ms == 0) {
        return {ReadWait::Kind::Done, 0};
    }
    return {ReadWait::Kind::Wait,
            static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, kMaxDword))};
}

}  // namespace

ReadWait NextReadWait(const CommTimeouts& t, const ReadProgress& p, std::uint32_t now) {
    if (p.received >= p.requested) {
        return {ReadWait::Kind::Done, 0};
    }
    const std::uint32_t elapsed = now - p.started;  // modulo 2^32

    if (t.ReadIntervalTimeout == kMaxDword) {
        if (t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0) {
            return {ReadWait::Kind::Done, 0};  // return at once with what is there
        }
        if (t.ReadTotalTimeoutMultiplier == kMaxDword && t.ReadTotalTimeoutConstant != 0 &&
            t.ReadTotalTimeoutConstant != kMaxDword) {
            if (p.received > 0) {
                return {ReadWait::Kind::Done, 0};
            }
            const std::uint32_t limit = t.ReadTotalTimeoutConstant;
            return WaitAtMost(elapsed >= limit ? 0 : limit - elapsed);
        }
    }

    std::optional<std::uint64_t> budget;
    if (t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0) {
        const std::uint64_t total =
            std::uint64_t{t.ReadTotalTimeoutMultiplier} * p.requested + t.ReadTotalTimeoutConstant;
        budget = elapsed >= total ? 0 : total - elapsed;
    }
    if (t.ReadIntervalTimeout != 0 && p.received > 0) {
        const std::uint32_t gap = now - p.lastByteAt;
        const std::uint64_t left =
            gap >= t.ReadIntervalTimeout ? 0 : std::uint64_t{t.ReadIntervalTimeout} - gap;
        budget = budget ? std::min(*budget, left) : left;
    }
    if (!budget) {
        return {ReadWait::Kind::Forever, 0};
    }
    return WaitAtMost(*budget);
}

std::optional<std::uint64_t> WriteTimeLimit(const CommTimeouts& t, std::uint32_t n) {
    if (t.WriteTotalTimeoutMultiplier == 0 && t.WriteTotalTimeoutConstant == 0) {
        return std::nullopt;
    }
    return std::uint64_t{t.WriteTotalTimeoutMultiplier} * n + t.WriteTotalTimeoutConstant;
}

}  // namespace kordel::platform
