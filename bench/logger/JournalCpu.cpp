// The processor time the series journal costs at 10 samples a second (goal: under 1% of a
// core): a series of dt = 0.1 s on the engine's fakes, an hour of virtual time, run once with
// its journal (a real file, flushed to the disk once a virtual second) and once without; the
// difference in processor time over the series' length. Also the time to export the series
// as CSV.
//
//   tessaro_journal_cpu [SAMPLES]
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "form/SeriesJournal.h"
#include "tests/form/LoggerWorld.h"

namespace {

namespace fs = std::filesystem;
using tessaro::testing::LoggerWorld;

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs the series; returns its processor time, and its length in virtual seconds.
double RunSeries(long samples, tessaro::SeriesJournals* journals, double& seconds) {
    LoggerWorld w;
    w.form.journals = journals;
    if (journals != nullptr) {
        journals->SetSteadyClock([&w] {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(w.kordel.now));
        });
    }
    const double start = CpuSeconds();
    w.RunSeries("0.1", std::to_string(samples / 10.0));
    seconds = static_cast<double>(w.kordel.now) / 1000;
    return CpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    const long samples = argc > 1 ? std::atol(argv[1]) : 36000;
    const fs::path folder =
        fs::temp_directory_path() / ("tessaro-journal-bench-" + std::to_string(::getpid()));
    tessaro::SeriesJournals journals(folder);
    double seriesSeconds = 0;
    const double without = RunSeries(samples, nullptr, seriesSeconds);
    const double with = RunSeries(samples, &journals, seriesSeconds);
    const auto journal = journals.Last();

    const double exportStart = CpuSeconds();
    std::string why;
    std::FILE* out = std::fopen((folder / "export.csv").c_str(), "wb");
    const bool exported = out != nullptr && journal->WriteCsv(out, why);
    if (out != nullptr)
        std::fclose(out);
    const double exportCpu = CpuSeconds() - exportStart;

    std::printf(
        "journal at 10 samples/s: %.3f%% of a core (%ld samples over %.0f s, %.1f us each, %d "
        "flushes to disk); CSV export of the series %.1f ms%s\n",
        (with - without) / seriesSeconds * 100, samples, seriesSeconds,
        (with - without) / static_cast<double>(samples) * 1e6, journal->Syncs(), exportCpu * 1e3,
        exported ? "" : (" failed: " + why).c_str());
    fs::remove_all(folder);
    return 0;
}
