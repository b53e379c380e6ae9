#include "plot/RangeStats.h"

#include <limits>

namespace tessaro::plot {

RangeStats Stats(const PointStore& store, double t0, double t1) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const Summary s = store.Summarize(store.Between(t0, t1));
    if (s.count == 0)
        return RangeStats{0, kNaN, kNaN, kNaN, kNaN, kNaN};
    return RangeStats{s.count,
                      s.min,
                      s.max,
                      s.sum / static_cast<double>(s.count),
                      store[s.minIndex].t,
                      store[s.maxIndex].t};
}

}  // namespace tessaro::plot
