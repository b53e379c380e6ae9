// Captured display frames of the shared fixture table as READBYTE values, for the live loop's
// tests.
#pragma once

#include <vector>

#include "tests/support/FrameFixture.h"

namespace tessaro::testing {

// PF-44: the display 0.854 (V), no unit prefix: the reading "0.854 ", shown as ".854".
inline const std::vector<int> kFrame0854 = frames::MeterFrame("PF-44").values;
// PF-12: the display -3.541 (V DC), no unit prefix: shown as "-3.541".
inline const std::vector<int> kFrameMinus3541 = frames::MeterFrame("PF-12").values;

}  // namespace tessaro::testing
