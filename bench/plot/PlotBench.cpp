// The point store and the decimation at the size of a day of readings: 864,000 points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "plot/Decimate.h"
#include "plot/RangeStats.h"
#include "plot/ViewRange.h"

namespace {

using tessaro::plot::Point;
using tessaro::plot::PointStore;

constexpr int kDay = 864'000;

void FillDay(PointStore& s) {
    for (int i = 0; i < kDay; ++i)
        s.Append(i * 0.1, std::sin(i * 1e-3) + 0.01 * ((i * 7919LL) % 101));
}

const PointStore& Day() {
    static PointStore* day = [] {
        auto* s = new PointStore;
        FillDay(*s);
        return s;
    }();
    return *day;
}

// 864,000 appends a round, into an empty store; and the memory they take.
void AppendDay(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        PointStore s;
        FillDay(s);
        bytes = s.MemoryBytes();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kDay);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["bytes/point"] = static_cast<double>(bytes) / kDay;
}
BENCHMARK(AppendDay)->Unit(benchmark::kMillisecond);

// The whole day into the given number of pixel columns.
void DecimateWholeDay(benchmark::State& state) {
    const PointStore& s = Day();
    std::vector<Point> line;
    for (auto _ : state) {
        tessaro::plot::Decimate(s, s.front().t, s.back().t, static_cast<int>(state.range(0)), line);
        benchmark::DoNotOptimize(line.data());
    }
    state.counters["points out"] = static_cast<double>(line.size());
}
BENCHMARK(DecimateWholeDay)->Arg(800)->Arg(1920)->Unit(benchmark::kMicrosecond);

// A redraw of the whole day after one new reading, through the cached decimation: only the
// last column is worked out again.
void DecimatorAfterOneReading(benchmark::State& state) {
    PointStore s;
    FillDay(s);
    tessaro::plot::Decimator decimator;
    const double t1 = 90'000;  // the paged right edge
    decimator.Update(s, 0, t1, 800);
    long long next = kDay;
    for (auto _ : state) {
        s.Append(next * 0.1, std::sin(next * 1e-3));
        ++next;
        const auto& line = decimator.Update(s, 0, t1, 800);
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(DecimatorAfterOneReading)->Unit(benchmark::kMicrosecond);

// The follow view: the last 60 s (600 readings) into 800 columns.
void DecimateLastMinute(benchmark::State& state) {
    const PointStore& s = Day();
    std::vector<Point> line;
    for (auto _ : state) {
        const auto span = tessaro::plot::FollowSpan(s, 60);
        tessaro::plot::Decimate(s, span.lo, span.hi, 800, line);
        benchmark::DoNotOptimize(line.data());
    }
    state.counters["points out"] = static_cast<double>(line.size());
}
BENCHMARK(DecimateLastMinute)->Unit(benchmark::kMicrosecond);

// Min, max and mean of the whole day and of an hour in the middle of it.
void StatsOfRange(benchmark::State& state) {
    const PointStore& s = Day();
    const double t0 = state.range(0) == 0 ? 0 : 40'000, t1 = state.range(0) == 0 ? 1e9 : 43'600;
    for (auto _ : state) {
        auto stats = tessaro::plot::Stats(s, t0, t1);
        benchmark::DoNotOptimize(stats);
    }
}
BENCHMARK(StatsOfRange)->Arg(0)->Arg(1)->ArgNames({"hour"});

}  // namespace
