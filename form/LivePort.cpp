#include "form/LivePort.h"

#include <chrono>

namespace tessaro {

namespace {

constexpr const char* kDeviceGone = ": device gone";

}  // namespace

std::int64_t LivePort::SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void LivePort::Opened(const std::string& settings) {
    settings_ = settings;
    open_ = true;
    away_ = false;
    ++generation_;
}

void LivePort::Closed() {
    open_ = false;
    away_ = false;
    ++generation_;
}

bool LivePort::CheckGone(KordelFunctions& kordel) {
    if (!open_ || away_)
        return false;
    if (kordel.LastErrorText().find(kDeviceGone) == std::string::npos)
        return false;
    kordel.CLOSECOM();
    open_ = false;
    away_ = true;
    return true;
}

bool LivePort::Reopen(KordelFunctions& kordel, EventPump& pump) {
    const std::uint64_t generation = generation_;
    for (int attempt = 0; attempt < kTriesPerReading; ++attempt) {
        // The pump may return early (any window event); the clock decides when to try.
        const std::int64_t due = nowMs() + kRetryMs;
        for (std::int64_t left = kRetryMs; left > 0; left = due - nowMs()) {
            pump.WaitForEvents(static_cast<int>(left));
            if (pump.Ending() || generation_ != generation)
                return false;
        }
        if (kordel.OPENCOM(settings_) != 0) {
            open_ = true;
            away_ = false;
            return true;
        }
    }
    return false;
}

}  // namespace tessaro
