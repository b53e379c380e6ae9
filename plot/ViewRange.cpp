#include "plot/ViewRange.h"

#include <algorithm>
#include <cmath>

namespace tessaro::plot {

Span FollowSpan(const PointStore& store, double seconds) {
    if (store.empty())
        return {0, seconds};
    const double hi = std::max(store.back().t, store.front().t + seconds);
    return {hi - seconds, hi};
}

Span WholeSpan(const PointStore& store) {
    if (store.empty())
        return {0, 1};
    const double first = store.front().t, last = store.back().t;
    if (last > first)
        return {first, last};
    return {first - 0.5, first + 0.5};
}

Span Zoomed(Span span, double anchor, double factor, double minWidth) {
    if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(anchor))
        return span;
    if (span.width() * factor < minWidth)
        factor = minWidth / span.width();
    Span out{anchor - (anchor - span.lo) * factor, anchor + (span.hi - anchor) * factor};
    if (!std::isfinite(out.lo) || !std::isfinite(out.hi) || !(out.hi > out.lo))
        return span;
    return out;
}

Span Shifted(Span span, double delta) {
    Span out{span.lo + delta, span.hi + delta};
    if (!std::isfinite(out.lo) || !std::isfinite(out.hi) || !(out.hi > out.lo))
        return span;
    return out;
}

Span Autoscaled(double min, double max) {
    if (!std::isfinite(min) || !std::isfinite(max) || max < min)
        return {-1, 1};
    if (max == min) {
        const double room = min == 0 ? 1 : std::abs(min) * 0.1;
        return {min - room, max + room};
    }
    const double room = (max - min) * 0.05;
    return {min - room, max + room};
}

double NiceStep(double width, int maxTicks) {
    if (!(width > 0) || !std::isfinite(width) || maxTicks < 1)
        return 1;
    const double raw = width / maxTicks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw * (1 - 1e-12))
            return m * power;
    }
    return 10 * power;
}

int LabelDecimals(double step) {
    if (!(step > 0) || !std::isfinite(step))
        return 0;
    return std::clamp(-static_cast<int>(std::floor(std::log10(step) + 1e-9)), 0, 15);
}

}  // namespace tessaro::plot
