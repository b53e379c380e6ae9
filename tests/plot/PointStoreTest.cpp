// The point store: what it refuses, and its summaries and range statistics against a plain scan.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "plot/PointStore.h"
#include "plot/RangeStats.h"

using namespace tessaro::plot;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The statistics of [t0, t1] by looking at every point.
RangeStats Scan(const PointStore& s, double t0, double t1) {
    RangeStats r{0, kNaN, kNaN, kNaN, kNaN, kNaN};
    double sum = 0;
    if (!(t0 <= t1))
        return r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const Point p = s[i];
        if (p.t < t0 || p.t > t1)
            continue;
        if (r.count == 0 || p.y < r.min)
            r.min = p.y, r.minT = p.t;
        if (r.count == 0 || p.y > r.max)
            r.max = p.y, r.maxT = p.t;
        sum += p.y;
        ++r.count;
    }
    if (r.count > 0)
        r.mean = sum / static_cast<double>(r.count);
    return r;
}

void ExpectSame(const RangeStats& got, const RangeStats& want, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(got.count, want.count);
    if (want.count == 0) {
        EXPECT_TRUE(std::isnan(got.min) && std::isnan(got.max) && std::isnan(got.mean));
        return;
    }
    EXPECT_EQ(got.min, want.min);
    EXPECT_EQ(got.max, want.max);
    EXPECT_EQ(got.minT, want.minT);  // ties: the earliest
    EXPECT_EQ(got.maxT, want.maxT);
    EXPECT_NEAR(got.mean, want.mean, 1e-12 * (1 + std::abs(want.mean)));
}

}  // namespace

TEST(PointStore, RefusesWhatCannotBePlottedAndKeepsTheRest) {
    PointStore s;
    EXPECT_TRUE(s.Append(1, 5));
    EXPECT_FALSE(s.Append(kNaN, 1));
    EXPECT_FALSE(s.Append(2, kNaN));
    EXPECT_FALSE(s.Append(kInf, 1));
    EXPECT_FALSE(s.Append(2, -kInf));
    EXPECT_FALSE(s.Append(0.5, 1));  // earlier than the last point
    EXPECT_TRUE(s.Append(1, 6));     // the same time is kept, after the first
    EXPECT_TRUE(s.Append(3, 7));
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1], (Point{1, 6}));
    EXPECT_EQ(s.back(), (Point{3, 7}));

    s.Clear();
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(s.Append(0.25, 1));  // a new run may start earlier
    EXPECT_EQ(Stats(s, 0, 1).count, 1u);
}

// A small table whose answers can be read off by eye: bounds are inclusive, ties go to the
// earliest point, a range between points or outside them has none.
TEST(RangeStats, SmallTableAgainstAScan) {
    PointStore s;
    const Point table[] = {{0, 3},   {0.5, -1}, {1, 4},   {1, 4},   {2, 1},
                           {2.5, 5}, {3, -1},   {4, 2.5}, {4.5, 5}, {6, 0}};
    for (Point p : table)
        ASSERT_TRUE(s.Append(p.t, p.y));
    const struct {
        double t0, t1;
        std::size_t count;
        double min, max, mean;
    } rows[] = {
        {0, 6, 10, -1, 5, 2.25},         {1, 1, 2, 4, 4, 4},  // one time, two points
        {0.5, 3, 6, -1, 5, 2},                                // both ends on points
        {0.6, 0.9, 0, kNaN, kNaN, kNaN},                      // between points
        {7, 9, 0, kNaN, kNaN, kNaN},                          // after the last
        {-3, -1, 0, kNaN, kNaN, kNaN},                        // before the first
        {4, 2, 0, kNaN, kNaN, kNaN},                          // reversed
        {kNaN, 5, 0, kNaN, kNaN, kNaN},
    };
    for (const auto& row : rows) {
        const std::string name = std::to_string(row.t0) + ".." + std::to_string(row.t1);
        const RangeStats got = Stats(s, row.t0, row.t1);
        ExpectSame(got, Scan(s, row.t0, row.t1), name.c_str());
        EXPECT_EQ(got.count, row.count) << name;
        if (row.count > 0) {
            EXPECT_EQ(got.min, row.min) << name;
            EXPECT_EQ(got.max, row.max) << name;
            EXPECT_DOUBLE_EQ(got.mean, row.mean) << name;
        }
    }
    EXPECT_EQ(Stats(s, 0, 6).minT, 0.5);  // -1 at 0.5 and at 3: the earlier
    EXPECT_EQ(Stats(s, 0, 6).maxT, 2.5);
}

// Enough points for four levels of summaries, with many equal values and equal times, and
// ranges of every size and alignment, while the store grows.
TEST(RangeStats, SummaryTreeAgreesWithAScanAtEverySize) {
    PointStore s;
    std::mt19937 rng(14);
    std::uniform_int_distribution<int> value(-20, 20), gap(0, 3);
    double t = 0;
    for (int n = 0; n < 70'000; ++n) {
        t += gap(rng) * 0.1;
        ASSERT_TRUE(s.Append(t, value(rng) * 0.5));
        if (n % 9'973 != 0 && n != 69'999)
            continue;
        std::uniform_real_distribution<double> at(-1, t + 1);
        for (int k = 0; k < 40; ++k) {
            double a = at(rng), b = at(rng);
            if (a > b)
                std::swap(a, b);
            const std::string name = std::to_string(s.size()) + " points, " + std::to_string(a) +
                                     ".." + std::to_string(b);
            ExpectSame(Stats(s, a, b), Scan(s, a, b), name.c_str());
        }
    }
    ExpectSame(Stats(s, 0, t), Scan(s, 0, t), "all");
}
