// F6 on big series, through the form, the workbook steps and the .xlsx writer, into a
// temporary folder; prints the time of the export and the process's peak memory.
//
//   tessaro_f6_bench one N        one F6 of a series of N samples (goal for 1,000,000: under
//                                 2 s and 150 MB)
//   tessaro_f6_bench tenth N      ten series of N samples, an F6 after each; the time of the
//                                 tenth (ten sheets in the workbook; goal for 100,000: under 2 s
//                                 and 150 MB)
//
// Each run is a process of its own, so the peak is that of one scenario.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "form/ChartExport.h"
#include "form/LoggedText.h"
#include "logger/WorkbookViewer.h"
#include "reader/NumberText.h"
#include "tests/support/FakeWorld.h"

namespace {

namespace fs = std::filesystem;

// A series as the logger writes it: ten samples a second, a slowly moving reading.
void FillSeries(tessaro::TessaroForm& form, long samples, int series) {
    form.LoggedData.clear();
    float t = 0;
    for (long i = 1; i <= samples; ++i) {
        t = static_cast<float>(i) / 10;
        tessaro::AppendLoggedLine(
            form.LoggedData, tessaro::NumberText(t),
            tessaro::NumberText(1.234 + static_cast<double>((i + series) % 1000) * 1e-3));
    }
    form.SampleTime = t;
}

double PeakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s one|tenth SAMPLES\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const long samples = std::atol(argv[2]);
    const fs::path folder =
        fs::temp_directory_path() / ("tessaro-f6-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    setenv("TESSARO_WORKBOOK_DIR", folder.c_str(), 1);
    setenv("TESSARO_WORKBOOK_VIEWER", "none", 1);

    tessaro::testing::FakeWorld w;
    tessaro::spreadsheet::NoWorkbookViewer viewer;
    tessaro::ChartExport chartExport(w.form, viewer);
    const int exports = mode == "tenth" ? 10 : 1;
    double seconds = 0, windowSeconds = 0;
    for (int n = 1; n <= exports; ++n) {
        FillSeries(w.form, samples, n);
        if (std::getenv("F6_BENCH_STAGES") != nullptr)
            std::fprintf(stderr, "series %d filled: peak %.0f MB\n", n, PeakMb());
        // F6 returns once the write runs on its own thread (the window's share of the work);
        // the write then runs to its end.
        w.view.holdBackground = true;
        const auto start = std::chrono::steady_clock::now();
        w.form.mnuCreateEXCELdiagram_Click();
        const auto returned = std::chrono::steady_clock::now();
        w.view.FinishBackground();
        const auto end = std::chrono::steady_clock::now();
        seconds = std::chrono::duration<double>(end - start).count();
        windowSeconds = std::chrono::duration<double>(returned - start).count();
        if (!w.view.messages.empty()) {
            std::fprintf(stderr, "F6 failed: %s\n", w.view.messages.back().prompt.c_str());
            return 1;
        }
    }
    std::uintmax_t size = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        size += entry.file_size();
    std::printf(
        "%s F6 of %ld-sample series: %.2f s (the window's part %.2f s), peak memory "
        "%.0f MB, workbook %.1f MB\n",
        mode == "tenth" ? "tenth" : "one", samples, seconds, windowSeconds, PeakMb(),
        static_cast<double>(size) / 1e6);
    fs::remove_all(folder);
    return 0;
}
