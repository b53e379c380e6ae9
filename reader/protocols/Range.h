// A measuring range of a meter that sends its five digits and its range digit apart (ES519xx,
// UT71x): the prefix of the range and how many of the digits stand after the decimal point.
#pragma once

#include "reader/protocols/Reading.h"

namespace tessaro::protocols {

struct Range {
    bool valid = false;  // false: the function has no such range
    Prefix prefix = Prefix::None;
    int decimals = 0;
};

constexpr Range MakeRange(Prefix prefix, int decimals) {
    return {true, prefix, decimals};
}

// A function's ranges, by the range digit 0..7 of the frame.
using Ranges = Range[8];

}  // namespace tessaro::protocols
