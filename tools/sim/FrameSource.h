// What tessaro-sim sends, frame by frame: a fixed display or a slowly changing demo value,
// optionally with noise bytes between frames and frames cut short, or nothing at all.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "reader/FrameFormat.h"

namespace tessaro::sim {

struct Options {
    enum class Mode { Demo, Fixed, Silent };
    Mode mode = Mode::Demo;
    frames::Display display;  // Fixed
    int noiseEvery = 0;       // after every n-th frame 1 to 5 random bytes; 0 never
    int cutEvery = 0;         // every n-th frame cut off after 1 to 13 bytes; 0 never
    unsigned seed = 1;
};

class FrameSource {
  public:
    explicit FrameSource(const Options& options);

    // The bytes to send in the slot of frame `index` (0-based), `seconds` after the start.
    std::vector<std::uint8_t> Next(long index, double seconds);

    // The demo display at a time: 0.500 to 4.500 V DC along a one-minute sine.
    static frames::Display DemoDisplay(double seconds);

  private:
    Options options_;
    frames::Frame fixed_{};  // the encoded display of Mode::Fixed
    std::mt19937 random_;
};

}  // namespace tessaro::sim
