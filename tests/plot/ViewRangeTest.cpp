// The view arithmetic: follow and whole spans, zoom about a point, autoscale, tick steps.
#include <gtest/gtest.h>

#include <cmath>

#include "plot/ViewRange.h"

using namespace tessaro::plot;

TEST(ViewRange, FollowAndWholeSpans) {
    PointStore s;
    EXPECT_EQ(FollowSpan(s, 60), (Span{0, 60}));
    EXPECT_EQ(WholeSpan(s), (Span{0, 1}));
    s.Append(5, 1);
    EXPECT_EQ(FollowSpan(s, 60), (Span{5, 65}));  // grows from the left edge first
    EXPECT_EQ(WholeSpan(s), (Span{4.5, 5.5}));
    s.Append(30, 1);
    EXPECT_EQ(FollowSpan(s, 60), (Span{5, 65}));
    s.Append(100, 1);
    EXPECT_EQ(FollowSpan(s, 60), (Span{40, 100}));  // then scrolls
    EXPECT_EQ(WholeSpan(s), (Span{5, 100}));
}

// With a page the right edge moves on in whole pages: the span stays put between them and
// always holds the last `seconds`.
TEST(ViewRange, PagedSpansMoveOnInWholePages) {
    PointStore s;
    EXPECT_EQ(FollowSpan(s, 60, 5), (Span{0, 65}));
    s.Append(0, 1);
    s.Append(100.5, 1);
    EXPECT_EQ(FollowSpan(s, 60, 5), (Span{40, 105}));
    EXPECT_EQ(WholeSpan(s, 5), (Span{0, 105}));
    s.Append(104.9, 1);
    EXPECT_EQ(FollowSpan(s, 60, 5), (Span{40, 105}));  // the same page
    s.Append(105, 1);
    EXPECT_EQ(FollowSpan(s, 60, 5), (Span{40, 105}));  // on the edge
    s.Append(105.1, 1);
    EXPECT_EQ(FollowSpan(s, 60, 5), (Span{45, 110}));  // the next page
    EXPECT_EQ(WholeSpan(s, 5), (Span{0, 110}));
    EXPECT_EQ(WholeSpan(s, 0), (Span{0, 105.1}));
}

// Autoscale to whole ticks, kept while the readings stay inside and fill at least half.
TEST(ViewRange, RescaledKeepsTheValueAxisWhileItFits) {
    const Span first = Rescaled({-1, 1}, 1.02, 1.38, 8);
    EXPECT_NEAR(first.lo, 1.0, 1e-12);  // 1.002 .. 1.398 padded, in steps of 0.05
    EXPECT_NEAR(first.hi, 1.4, 1e-12);
    EXPECT_EQ(Rescaled(first, 1.1, 1.3, 8), first);          // an extreme left the view
    EXPECT_NE(Rescaled(first, 1.1, 1.45, 8), first);         // a reading above it
    EXPECT_NE(Rescaled(first, 1.2, 1.25, 8), first);         // far too loose now
    EXPECT_EQ(Rescaled(first, NAN, NAN, 8), (Span{-1, 1}));  // nothing to scale to
}

TEST(ViewRange, ZoomKeepsTheAnchorInPlace) {
    const Span z = Zoomed({0, 100}, 80, 0.5, 1e-3);
    EXPECT_DOUBLE_EQ(z.lo, 40);
    EXPECT_DOUBLE_EQ(z.hi, 90);
    // The anchor stays at 80% of the width.
    EXPECT_DOUBLE_EQ((80 - z.lo) / z.width(), 0.8);
    EXPECT_NEAR(Zoomed({0, 1}, 0.5, 1e-9, 0.01).width(), 0.01, 1e-12);  // no narrower than this
    EXPECT_EQ(Zoomed({0, 1}, NAN, 0.5, 0.01), (Span{0, 1}));
    EXPECT_EQ(Zoomed({0, 1}, 0.5, 0, 0.01), (Span{0, 1}));
    EXPECT_EQ(Shifted({0, 1}, 2.5), (Span{2.5, 3.5}));
}

TEST(ViewRange, AutoscaleStepsAndDecimals) {
    EXPECT_EQ(Autoscaled(0, 10), (Span{-0.5, 10.5}));
    EXPECT_EQ(Autoscaled(2, 2), (Span{1.8, 2.2}));
    EXPECT_EQ(Autoscaled(0, 0), (Span{-1, 1}));
    EXPECT_EQ(Autoscaled(NAN, NAN), (Span{-1, 1}));
    const struct {
        double width;
        int ticks;
        double step;
        int decimals;
    } rows[] = {
        {10, 10, 1, 0},     {10, 4, 5, 0},          {86400, 10, 10000, 0}, {0.7, 10, 0.1, 1},
        {0.03, 5, 0.01, 2}, {1.3e-9, 6, 5e-10, 10}, {3, 3, 1, 0},          {0, 5, 1, 0},
    };
    for (const auto& row : rows) {
        const double step = NiceStep(row.width, row.ticks);
        EXPECT_NEAR(step, row.step, row.step * 1e-12) << row.width << " in " << row.ticks;
        EXPECT_EQ(LabelDecimals(step), row.decimals) << step;
    }
}
