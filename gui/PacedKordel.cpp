#include "gui/PacedKordel.h"

#include <chrono>

namespace tessaro {

using Clock = std::chrono::steady_clock;

int PacedKordel::GatherMs(const std::string& settings) {
    // The rate: the digits after the device name and its colon.
    long baud = 0;
    for (std::size_t i = settings.find(':') == std::string::npos ? settings.size()
                                                                 : settings.find(':') + 1;
         i < settings.size() && settings[i] >= '0' && settings[i] <= '9' && baud < 10'000'000; ++i)
        baud = baud * 10 + (settings[i] - '0');
    if (baud <= 0)
        baud = 2400;
    return static_cast<int>(kGatherBytes * 10 * 1000 / baud) + 1;
}

int PacedKordel::OPENCOM(const std::string& settings) {
    gather_ = false;
    gatherMs_ = GatherMs(settings);
    return kordel_.OPENCOM(settings);
}

void PacedKordel::CLOSECOM() {
    gather_ = false;
    kordel_.CLOSECOM();
}

int PacedKordel::READBYTE() {
    if (gather_) {
        gather_ = false;
        const auto until = Clock::now() + std::chrono::milliseconds(gatherMs_);
        // The pump's wait returns with the first events handled; it is waited again for the
        // rest of the time.
        for (auto now = Clock::now(); now < until && !pump_.Ending(); now = Clock::now()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
            pump_.WaitForEvents(static_cast<int>(left.count()));
        }
        if (pump_.Ending())
            return -1;
    }
    const auto started = Clock::now();
    const int v = kordel_.READBYTE();
    gather_ = v >= 0 && Clock::now() - started >= std::chrono::microseconds(kWaitedUs);
    return v;
}

}  // namespace tessaro
