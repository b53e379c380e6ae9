#include "plot/ViewRange.h"

#include <algorithm>
#include <cmath>

namespace tessaro::plot {

namespace {

// The smallest whole multiple of page at or after t (t itself without a page).
double PageEnd(double t, double page) {
    if (!(page > 0))
        return t;
    const double end = std::ceil(t / page) * page;
    return std::isfinite(end) ? end : t;
}

}  // namespace

Span FollowSpan(const PointStore& store, double seconds, double page) {
    const double width = seconds + (page > 0 ? page : 0);
    if (store.empty())
        return {0, width};
    const double hi = std::max(PageEnd(store.back().t, page), store.front().t + width);
    return {hi - width, hi};
}

Span WholeSpan(const PointStore& store, double page) {
    if (store.empty())
        return {0, 1};
    const double first = store.front().t, last = store.back().t;
    if (last > first)
        return {first, std::max(last, PageEnd(last, page))};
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

Span Rescaled(Span current, double min, double max, int maxTicks) {
    const Span padded = Autoscaled(min, max);
    const double step = NiceStep(padded.width(), maxTicks);
    Span want{std::floor(padded.lo / step) * step, std::ceil(padded.hi / step) * step};
    if (!(want.hi > want.lo) || !std::isfinite(want.lo) || !std::isfinite(want.hi))
        want = padded;
    if (!std::isfinite(min) || !std::isfinite(max))
        return want;
    if (current.lo <= min && current.hi >= max && current.width() < 2 * want.width())
        return current;
    return want;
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
