// Min/max decimation: every column keeps its first, lowest, highest and last point exactly, as a
// plain walk over all the points finds them; and the edge cases of ranges and columns.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "plot/Decimate.h"

using namespace tessaro::plot;

namespace {

// Of each column, by walking every point of the range once.
struct Expected {
    std::size_t count = 0;
    std::size_t first = 0, last = 0, min = 0, max = 0;
};

std::vector<Expected> Walk(const PointStore& s, double t0, double t1, int columns) {
    std::vector<Expected> out(columns);
    int j = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = s[i].t;
        if (t < t0 || t > t1)
            continue;
        while (j + 1 < columns && t >= ColumnEdge(t0, t1, columns, j + 1))
            ++j;
        Expected& e = out[j];
        if (e.count == 0)
            e.first = e.min = e.max = i;
        if (s[i].y < s[e.min].y)
            e.min = i;
        if (s[i].y > s[e.max].y)
            e.max = i;
        e.last = i;
        ++e.count;
    }
    return out;
}

void Fill(PointStore& s, const std::vector<Point>& points) {
    for (Point p : points)
        ASSERT_TRUE(s.Append(p.t, p.y));
}

}  // namespace

TEST(Decimate, MillionPointsInto800ColumnsKeepEachColumnsExtremesExactly) {
    PointStore s;
    std::mt19937 rng(800);
    std::uniform_real_distribution<double> noise(-1, 1);
    std::uniform_int_distribution<int> gap(0, 4), spike(0, 5000);
    double t = 0;
    for (int n = 0; n < 1'000'000; ++n) {
        t += gap(rng) * 0.025;  // uneven steps, some times repeated
        double y = std::sin(n * 1e-4) + 0.1 * noise(rng);
        if (spike(rng) == 0)
            y += 50 * noise(rng);  // lone spikes, which must survive
        ASSERT_TRUE(s.Append(t, y));
    }
    const double t0 = s[1234].t + 0.01, t1 = s[987'654].t - 0.01;
    constexpr int kColumns = 800;
    const std::vector<Expected> want = Walk(s, t0, t1, kColumns);
    const std::vector<Column> got = Columns(s, t0, t1, kColumns);

    std::size_t k = 0;
    for (int j = 0; j < kColumns; ++j) {
        if (want[j].count == 0)
            continue;
        ASSERT_LT(k, got.size());
        const Column& c = got[k++];
        ASSERT_EQ(c.index, j);
        EXPECT_EQ(c.count, want[j].count) << "column " << j;
        EXPECT_EQ(c.first, want[j].first) << "column " << j;
        EXPECT_EQ(c.last, want[j].last) << "column " << j;
        EXPECT_EQ(s[c.min].y, s[want[j].min].y) << "column " << j;
        EXPECT_EQ(s[c.max].y, s[want[j].max].y) << "column " << j;
    }
    EXPECT_EQ(k, got.size());

    // The polyline: stored samples in time order, at most four a column, each column's
    // extremes among them.
    std::vector<Point> line;
    Decimate(s, t0, t1, kColumns, line);
    EXPECT_LE(line.size(), 4u * kColumns);
    for (std::size_t i = 1; i < line.size(); ++i)
        ASSERT_LE(line[i - 1].t, line[i].t);
    std::size_t at = 0;
    for (int j = 0; j < kColumns; ++j) {
        if (want[j].count == 0)
            continue;
        const double hi = ColumnEdge(t0, t1, kColumns, j + 1);
        bool sawMin = false, sawMax = false;
        for (; at < line.size() && (line[at].t < hi || j + 1 == kColumns); ++at) {
            sawMin = sawMin || line[at] == s[want[j].min];
            sawMax = sawMax || line[at] == s[want[j].max];
            ASSERT_GE(line[at].y, s[want[j].min].y);
            ASSERT_LE(line[at].y, s[want[j].max].y);
        }
        EXPECT_TRUE(sawMin && sawMax) << "column " << j;
    }
}

TEST(Decimate, EdgeCases) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Point> five = {{0, 1}, {1, 2}, {1, 3}, {2, 4}, {4, 5}};
    const struct {
        const char* name;
        std::vector<Point> points;
        double t0, t1;
        int columns;
        std::vector<Point> line;
    } rows[] = {
        {"no points", {}, 0, 10, 100, {}},
        {"one point", {{3, 7}}, 0, 10, 100, {{3, 7}}},
        {"one point outside", {{3, 7}}, 4, 10, 100, {}},
        {"a range between points", five, 2.5, 3.5, 100, {}},
        {"sparse columns keep every point", five, 0, 4, 100, five},
        {"both ends inclusive", five, 1, 4, 3, {{1, 2}, {1, 3}, {2, 4}, {4, 5}}},
        {"a range of no width", five, 1, 1, 10, {{1, 2}, {1, 3}}},
        {"reversed", five, 4, 0, 10, {}},
        {"no columns", five, 0, 4, 0, {}},
        {"NaN bound", five, kNaN, 4, 10, {}},
        {"infinite bound", five, 0, std::numeric_limits<double>::infinity(), 10, {}},
    };
    for (const auto& row : rows) {
        PointStore s;
        Fill(s, row.points);
        std::vector<Point> line = {{-1, -1}};  // replaced, not appended to
        Decimate(s, row.t0, row.t1, row.columns, line);
        EXPECT_EQ(line, row.line) << row.name;
    }
}

// A point on a column's edge belongs to the column to its right; t1 itself to the last column.
// Five points in one column become first, lowest, highest, last.
TEST(Decimate, ColumnEdgesAndFourPointsAColumn) {
    PointStore s;
    Fill(s, {{0, 0}, {0.5, 9}, {1, 1}, {1.2, -3}, {1.5, 8}, {1.7, 2}, {1.9, 4}, {2, 6}});
    const std::vector<Column> c = Columns(s, 0, 2, 2);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].count, 2u);  // 0 and 0.5
    EXPECT_EQ(c[1].count, 6u);  // 1 .. 2, the edge 1 and the end 2 included
    EXPECT_EQ(c[1].first, 2u);
    EXPECT_EQ(c[1].min, 3u);
    EXPECT_EQ(c[1].max, 4u);
    EXPECT_EQ(c[1].last, 7u);
    std::vector<Point> line;
    Decimate(s, 0, 2, 2, line);
    EXPECT_EQ(line, (std::vector<Point>{{0, 0}, {0.5, 9}, {1, 1}, {1.2, -3}, {1.5, 8}, {2, 6}}));
}

// The cached decimation of a redrawn view gives what a fresh one gives, while readings come in
// bursts, the view changes, and the store is cleared.
TEST(Decimator, AgreesWithAFreshDecimationAsTheStoreGrows) {
    PointStore s;
    Decimator cached;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> burst(0, 40), gap(0, 3);
    std::uniform_real_distribution<double> value(-5, 5);
    const struct {
        double t0, t1;
        int columns;
    } views[] = {{0, 100, 50}, {20, 60, 800}, {0, 100, 50}, {90, 400, 7}};
    double t = 0;
    std::vector<Point> fresh;
    for (int step = 0; step < 400; ++step) {
        if (step == 250) {
            s.Clear();
            t = 0;
        }
        for (int n = burst(rng); n > 0; --n) {
            t += gap(rng) * 0.05;
            s.Append(t, value(rng));
        }
        const auto& v = views[(step / 60) % 4];
        Decimate(s, v.t0, v.t1, v.columns, fresh);
        ASSERT_EQ(cached.Update(s, v.t0, v.t1, v.columns), fresh) << "step " << step;
    }
}
