// The arithmetic of a graph's visible ranges, kept apart from the window so that it can be
// tested without one: follow and whole-run spans, zoom about a point, pan, autoscale, and tick
// steps and label digits.
#pragma once

#include "plot/PointStore.h"

namespace tessaro::plot {

// A closed interval of time or value, lo < hi.
struct Span {
    double lo;
    double hi;
    double width() const { return hi - lo; }
    friend bool operator==(const Span&, const Span&) = default;
};

// The last `seconds` of the points. Until the points cover that long, the span starts at the
// first point (the trace grows from the left edge, then scrolls). No points: [0, seconds].
Span FollowSpan(const PointStore& store, double seconds);

// From the first to the last point; one second around a single time; [0, 1] with no points.
Span WholeSpan(const PointStore& store);

// The span scaled by `factor` (< 1 zooms in) about `anchor`, which keeps its place on the
// screen; never narrower than minWidth.
Span Zoomed(Span span, double anchor, double factor, double minWidth);

// The span moved by delta.
Span Shifted(Span span, double delta);

// The value span for readings from min to max: 5% room above and below; a flat line gets 10%
// of its value either side (or [-1, 1] for 0); no readings (NaN): [-1, 1].
Span Autoscaled(double min, double max);

// The tick step for a span: 1, 2 or 5 times a power of ten, at most maxTicks steps in width.
double NiceStep(double width, int maxTicks);

// Decimals a fixed-point label needs so that neighbouring ticks of `step` differ (0 to 15).
int LabelDecimals(double step);

}  // namespace tessaro::plot
