// CopyToClipboard(1) with the decimal-comma option on a series of 1,000,000 lines (goal: under
// 0.3 s), and the memory one logged sample costs (goal: under 40 bytes), measured on a real
// series run by Datalogger against the engine's test fakes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

#include "form/LoggedText.h"
#include "reader/NumberText.h"
#include "tests/support/FakeWorld.h"

namespace {

using tessaro::testing::FakeWorld;

// A meter that sends the frame of 09.97 V back to back.
void SendFrames(FakeWorld& w) {
    static const int frame[14] = {0x17, 0x27, 0x3D, 0x43, 0x5F, 0x6B, 0x7F,
                                  0x81, 0x95, 0xA0, 0xB0, 0xC0, 0xD4, 0xE8};
    w.kordel.portOpen = true;
    w.kordel.whenEmpty = [&w, at = 0]() mutable { return frame[at++ % 14]; };
    w.pump.onWait = [&w](int ms) { w.kordel.now += ms; };
}

void BM_CopyLoggedDataWithComma(benchmark::State& state) {
    FakeWorld w;
    const auto lines = static_cast<int>(state.range(0));
    for (int i = 1; i <= lines; ++i) {
        // One sample a second, values of a slowly drifting reading.
        tessaro::AppendLoggedLine(w.form.LoggedData, tessaro::NumberText(static_cast<float>(i)),
                                  tessaro::NumberText(1.234 + (i % 1000) * 1e-3));
    }
    w.view.values["mnuDecSeparatorIsComma"] = 1;
    for (auto _ : state) {
        w.form.CopyToClipboard(1);
        benchmark::DoNotOptimize(w.clipboard.text.data());
    }
    state.counters["MB"] = static_cast<double>(w.form.LoggedData.size()) / 1e6;
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(w.form.LoggedData.size()));
}
BENCHMARK(BM_CopyLoggedDataWithComma)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MemoryPerLoggedSample(benchmark::State& state) {
    const auto samples = state.range(0);
    double bytesPerSample = 0;
    for (auto _ : state) {
        FakeWorld w;
        SendFrames(w);
        w.view.SetText("txtInterval", "0");  // one sample per frame
        w.view.SetText("txttmax", std::to_string(samples * 3));
        if (state.range(1) != 0) {
            // a = 1.1 in single precision: values with 15 significant digits, the longest lines
            w.view.SetValue("chkCook", 1);
            w.view.SetText("txtCookA", "1.1");
        }
        w.form.cmdStart_Click();
        const auto before = mallinfo2().uordblks;
        w.form.Datalogger();
        const auto after = mallinfo2().uordblks;
        bytesPerSample = static_cast<double>(after - before) / static_cast<double>(samples);
        benchmark::DoNotOptimize(w.form.LoggedData.data());
        state.counters["line_bytes"] =
            static_cast<double>(w.form.LoggedData.size()) / static_cast<double>(samples);
    }
    state.counters["bytes_per_sample"] = bytesPerSample;
}
BENCHMARK(BM_MemoryPerLoggedSample)
    ->Args({200000, 0})
    ->Args({200000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
