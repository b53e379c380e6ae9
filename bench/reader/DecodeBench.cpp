// Frames decoded per second from memory: the byte source repeats real frames without end.
#include <benchmark/benchmark.h>

#include <array>

#include "tests/support/FakeWorld.h"

namespace {

void Decode(benchmark::State& state, std::array<int, 14> frame, const char* expected) {
    tessaro::testing::FakeKordel kordel;
    tessaro::testing::FakePump pump;
    tessaro::testing::FakeView view;
    tessaro::mTessaro reader(kordel, pump, view);
    kordel.portOpen = true;
    std::size_t next = 0;
    kordel.whenEmpty = [&] {
        int v = frame[next];
        next = (next + 1) % frame.size();
        return v;
    };
    for (auto _ : state) {
        std::string reading = reader.DecodeReading();
        benchmark::DoNotOptimize(reading);
        if (reading != expected)
            state.SkipWithError("wrong reading");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// 04.99 V DC, unscaled; and -360.5 mV DC, scaled through NumberText.
void Unscaled(benchmark::State& state) {
    Decode(state,
           {0x17, 0x27, 0x3D, 0x42, 0x57, 0x6B, 0x7F, 0x83, 0x9F, 0xA0, 0xB0, 0xC0, 0xD4, 0xE8},
           "04.99 ");
}
void Scaled(benchmark::State& state) {
    Decode(state,
           {0x17, 0x29, 0x3F, 0x47, 0x5E, 0x67, 0x7D, 0x8B, 0x9E, 0xA0, 0xB8, 0xC0, 0xD4, 0xE8},
           "-.3605");
}
BENCHMARK(Unscaled);
BENCHMARK(Scaled);

}  // namespace
