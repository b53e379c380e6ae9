// Captured display frames (meter-frames.tsv) as READBYTE values, for the live loop's tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace tessaro::testing {

inline std::vector<int> FrameBytesOf(const std::string& hex) {
    std::vector<int> bytes;
    std::istringstream in(hex);
    std::string token;
    while (in >> token)
        bytes.push_back(std::stoi(token, nullptr, 16));
    return bytes;
}

// PF-44: the display 0.854 (V), no unit prefix: the reading "0.854 ", shown as ".854".
inline const std::vector<int> kFrame0854 =
    FrameBytesOf("11 27 3D 4F 5F 63 7E 82 97 A1 B0 C0 D4 E8");
// PF-12: the display -3.541 (V DC), no unit prefix: shown as "-3.541".
inline const std::vector<int> kFrameMinus3541 =
    FrameBytesOf("17 29 3F 4B 5E 62 77 80 95 A0 B0 C0 D4 E8");

}  // namespace tessaro::testing
