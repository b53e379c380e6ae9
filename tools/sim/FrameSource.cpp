#include "tools/sim/FrameSource.h"

#include <cmath>
#include <cstdio>

namespace tessaro::sim {

FrameSource::FrameSource(const Options& options) : options_(options), random_(options.seed) {
    if (options_.mode == Options::Mode::Fixed)
        fixed_ = frames::Encode(options_.display);  // a display it cannot encode fails here
}

frames::Display FrameSource::DemoDisplay(double seconds) {
    const double kPi = 3.14159265358979323846;
    double volts = 2.5 + 2.0 * std::sin(2 * kPi * seconds / 60.0);
    long millivolts = std::lround(volts * 1000);
    char lcd[48];
    std::snprintf(lcd, sizeof lcd, "%ld.%03ld", millivolts / 1000, millivolts % 1000);
    return {lcd, "V DC"};
}

std::vector<std::uint8_t> FrameSource::Next(long index, double seconds) {
    if (options_.mode == Options::Mode::Silent)
        return {};
    const frames::Frame frame =
        options_.mode == Options::Mode::Fixed ? fixed_ : frames::Encode(DemoDisplay(seconds));
    std::vector<std::uint8_t> bytes(frame.begin(), frame.end());
    long number = index + 1;
    if (options_.cutEvery > 0 && number % options_.cutEvery == 0)
        bytes.resize(std::uniform_int_distribution<std::size_t>(1, 13)(random_));
    if (options_.noiseEvery > 0 && number % options_.noiseEvery == 0) {
        int count = std::uniform_int_distribution<int>(1, 5)(random_);
        std::uniform_int_distribution<int> byte(0, 255);
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<std::uint8_t>(byte(random_)));
    }
    return bytes;
}

}  // namespace tessaro::sim
