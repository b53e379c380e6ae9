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

// The last `seconds` of the points. With a page, the span is a page wider and its right edge
// moves on in whole multiples of page, so that the time axis changes once a page instead of with
// every reading while the last `seconds` stay in view. Until the points cover that long the span
// starts at the first point (the trace grows from the left edge, then scrolls). No points:
// starts at 0.
Span FollowSpan(const PointStore& store, double seconds, double page = 0);

// From the first to the last point; with a page, the right edge moved on to a whole multiple of
// page. One second around a single time; [0, 1] with no points.
Span WholeSpan(const PointStore& store, double page = 0);

// The span scaled by `factor` (< 1 zooms in) about `anchor`, which keeps its place on the
// screen; never narrower than minWidth.
Span Zoomed(Span span, double anchor, double factor, double minWidth);

// The span moved by delta.
Span Shifted(Span span, double delta);

// The value span for readings from min to max: 5% room above and below; a flat line gets 10%
// of its value either side (or [-1, 1] for 0); no readings (NaN): [-1, 1].
Span Autoscaled(double min, double max);

// Autoscaled(min, max) rounded out to whole steps of NiceStep(its width, maxTicks). `current`
// is kept while it holds min..max and is less than twice as wide as that, so that the value axis
// does not change whenever an extreme enters or leaves the view.
Span Rescaled(Span current, double min, double max, int maxTicks);

// The tick step for a span: 1, 2 or 5 times a power of ten, at most maxTicks steps in width.
double NiceStep(double width, int maxTicks);

// Decimals a fixed-point label needs so that neighbouring ticks of `step` differ (0 to 15).
int LabelDecimals(double step);

}  // namespace tessaro::plot
