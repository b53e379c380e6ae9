// Minimum, maximum and mean of the readings in a time range, from the store's summaries: the
// cost grows with log n, not with the number of points in the range.
#pragma once

#include <cstddef>

#include "plot/PointStore.h"

namespace tessaro::plot {

struct RangeStats {
    std::size_t count = 0;  // 0: no point in the range, and the numbers below are NaN
    double min;
    double max;
    double mean;
    double minT;  // the time of the (earliest) lowest and highest reading
    double maxT;
};

// The points with t0 <= t <= t1.
RangeStats Stats(const PointStore& store, double t0, double t1);

}  // namespace tessaro::plot
