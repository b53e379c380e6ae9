#include "app/MeterSeries.h"

#include <atomic>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/ConsoleView.h"
#include "app/KordelLibrary.h"
#include "app/MeterRunner.h"
#include "app/ReadMeter.h"
#include "app/StopSignals.h"
#include "form/LogSeries.h"
#include "form/LoggedText.h"
#include "form/SeriesJournal.h"
#include "form/TessaroForm.h"
#include "logger/TextRoutines.h"
#include "reader/NumberText.h"

namespace tessaro {
namespace {

using Clock = std::chrono::steady_clock;

// A wait that lasts twice the interval and a second beyond it marks the next sample a gap, as
// the data logger marks it.
constexpr double kGapSlackMs = 1000;

float Single(double v) {
    if (std::isfinite(v) && std::fabs(v) > static_cast<double>(FLT_MAX))
        return std::signbit(v) ? -std::numeric_limits<float>::infinity()
                               : std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// What a meter's live loop showed last, taken by the series' clock at each tick.
struct Latest {
    std::mutex lock;
    std::string raw;        // the reading as decoded; empty: no frame (DISCONNECTED)
    std::string corrected;  // after the meter's correction
    std::string units;
    bool overload = false;
};

class LatestObserver : public LiveObserver {
  public:
    LatestObserver(Latest& latest, std::function<void(bool)> connected)
        : latest_(latest), connected_(std::move(connected)) {}
    void OnLivePass(const LivePass& pass) override {
        std::lock_guard hold(latest_.lock);
        latest_.raw = pass.reading;
        latest_.corrected = pass.corrected;
        latest_.units = pass.units;
        latest_.overload = !pass.reading.empty() && !pass.overload.empty();
    }
    void OnConnect(const std::string&, bool opened) override { connected_(opened); }

  private:
    Latest& latest_;
    std::function<void(bool)> connected_;
};

// The KORDEL functions of a form that logs but never reads: the port is its meter's thread's.
class NoPort : public KordelFunctions {
  public:
    int OPENCOM(const std::string&) override { return 0; }
    int READBYTE() override { return -1; }
    void CLOSECOM() override {}
    void TIMEINIT() override {}
    std::int32_t TIMEREAD() override { return 0; }
};

// One meter of the series: its reading (on its thread) and its log (on the series' thread):
// the form whose data logger rules log its samples, over a view of its own.
struct Meter {
    const MeterSpec* spec = nullptr;
    Latest latest;
    bool settled = false;  // its port opened, or its thread ended
    bool opened = false;
    ConsoleView view;
    ConsolePump pump;
    ConsoleClipboard clipboard;
    NoPort noPort;
    TessaroForm form{view, pump, noPort, clipboard};
    std::unique_ptr<SeriesJournal> journal;
};

}  // namespace

std::filesystem::path JournalFolderOf(const LogOptions& options) {
    return options.csv.empty() ? SeriesJournals::DefaultFolder()
                               : std::filesystem::path(options.csv);
}

std::string FileNamePart(const std::string& name) {
    std::string part = name;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(part[i]);
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '+' ||
                          (c == '.' && i > 0);
        if (!kept)
            part[i] = '_';
    }
    return part;
}

int LogMeters(const LogOptions& options, const MeterList& meters, KordelLibrary& kordel,
              std::FILE* out, std::FILE* err) {
    // A folder that cannot hold the journals is said before any port opens.
    const std::filesystem::path folder = JournalFolderOf(options);
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (!std::filesystem::is_directory(folder)) {
        std::fprintf(err, "tessaro-cli log: cannot make the journal folder %s%s\n",
                     folder.string().c_str(), made ? (": " + made.message()).c_str() : "");
        return 1;
    }
    const auto& specs = meters.Meters();
    std::vector<std::unique_ptr<Meter>> all;
    for (const auto& spec : specs) {
        all.push_back(std::make_unique<Meter>());
        all.back()->spec = &spec;
        all.back()->view.form = &all.back()->form;
        all.back()->view.pump = &all.back()->pump;
        ShowDataInfoBeforeSeries(all.back()->view);
    }

    std::mutex lock;
    std::condition_variable settledChanged;
    std::atomic<bool> seriesOver = false;
    auto settle = [&](std::size_t k, bool opened) {
        std::lock_guard hold(lock);
        if (all[k]->settled)
            return;
        all[k]->settled = true;
        all[k]->opened = opened;
        settledChanged.notify_all();
    };

    // The meters' live loops, each on its thread, until the series is over.
    std::thread readers([&] {
        RunPerMeter(
            meters, kordel, SlotPorts(kordel),
            [&](std::size_t k, const MeterSpec& spec, KordelFunctions& port) {
                ReadOptions read;
                read.port = spec.port;
                read.meter = spec.meter;
                read.cook = spec.cook;
                read.cookA = spec.cookA;
                read.cookB = spec.cookB;
                read.name = spec.name;
                MeterForm meter(read, port, err);
                LatestObserver observer(all[k]->latest,
                                        [&settle, k](bool opened) { settle(k, opened); });
                const bool opened =
                    meter.Connect(observer, [&seriesOver] { return seriesOver.load(); });
                settle(k, opened);
                return opened ? 0 : 1;
            },
            [&](std::size_t k, const MeterSpec& spec, const std::string& why) {
                std::fprintf(err, "%s: %s\n", spec.name.c_str(), why.c_str());
                settle(k, false);
                return 1;
            });
    });
    {
        std::unique_lock hold(lock);
        settledChanged.wait(hold, [&] {
            for (const auto& m : all)
                if (!m->settled)
                    return false;
            return true;
        });
    }
    bool failed = false;
    bool anyOpen = false;
    for (const auto& m : all) {
        failed = failed || !m->opened;
        anyOpen = anyOpen || m->opened;
    }
    if (!anyOpen) {
        seriesOver = true;
        readers.join();
        return 1;
    }

    const double interval = LeadingNumber(options.dt);
    const double count = std::nearbyint(LeadingNumber(options.tmax) / interval);
    const std::int64_t samples = count >= 0 && count <= std::numeric_limits<std::int32_t>::max()
                                     ? static_cast<std::int64_t>(count)
                                     : 0;
    const auto wallStart = std::chrono::system_clock::now();
    for (auto& m : all) {
        if (!m->opened)
            continue;
        m->journal = SeriesJournal::InFolder(folder, wallStart, FileNamePart(m->spec->name));
        if (m->journal->On())
            std::fprintf(err, "%s: series journal: %s\n", m->spec->name.c_str(),
                         m->journal->File().string().c_str());
        m->form.SeriesHasValue = false;
    }

    const auto start = Clock::now();
    auto previous = start;
    const auto dt = std::chrono::duration<double, std::milli>(interval * 1000);
    int writeError = 0;
    for (std::int64_t i = 1; i <= samples; ++i) {
        const auto tick = start + std::chrono::duration_cast<Clock::duration>(dt * i);
        std::this_thread::sleep_until(tick);
        if (StopRequested())
            break;  // STOP: the series ends after the wait in progress
        const auto now = Clock::now();
        const double ms = static_cast<double>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
        const double waited = std::chrono::duration<double, std::milli>(now - previous).count();
        previous = now;
        const bool gap = waited >= 2 * dt.count() && waited >= dt.count() + kGapSlackMs;
        const float sampleTime = Single(ms / 1000);
        const std::string stamp = NumberText(sampleTime);
        const auto wall = std::chrono::system_clock::now();
        std::string lines;
        for (auto& m : all) {
            if (!m->opened)
                continue;
            std::string raw, y, units;
            bool overload = false;
            {
                std::lock_guard hold(m->latest.lock);
                raw = m->latest.raw;
                y = m->latest.corrected;
                units = m->latest.units;
                overload = m->latest.overload;
            }
            const bool frame = !raw.empty();
            const SampleStatus status = !frame     ? SampleStatus::NoFrame
                                        : overload ? SampleStatus::Overload
                                        : gap      ? SampleStatus::Gap
                                                   : SampleStatus::Ok;
            TessaroForm& form = m->form;
            form.SampleTime = sampleTime;
            if (frame) {
                std::string line;
                AppendLoggedLine(line, stamp, y);
                form.LoggedData += line;
                if (options.comma)
                    line = StringLIB1::ReplaceAll(line, ".", ",");
                if (!options.crlf)
                    line = StringLIB1::ReplaceAll(line, "\r\n", "\n");
                lines += m->spec->name + "\t" + line;
            }
            const bool wasOn = m->journal->On();
            if (!m->journal->Append(
                    {wall, stamp, frame ? y : "", raw, frame ? units : "", status}) &&
                wasOn)
                std::fprintf(err, "%s: series journal off: %s\n", m->spec->name.c_str(),
                             m->journal->OffReason().c_str());
            m->journal->SyncIfDue();
            if (frame) {
                form.LoggerDisplayValues(static_cast<int>(i), sampleTime, y);
            } else {
                m->view.SetText("lbli", "i =" + NumberText(static_cast<int>(i)));
                m->view.SetText("lblt", "t/s =" + NumberText(sampleTime));
            }
        }
        // The samples of one tick in one write.
        errno = 0;
        std::fwrite(lines.data(), 1, lines.size(), out);
        if (std::fflush(out) != 0 || std::ferror(out)) {
            writeError = errno != 0 ? errno : EIO;
            break;
        }
    }
    seriesOver = true;
    for (auto& m : all)
        if (m->journal)
            m->journal->Complete();
    readers.join();

    for (const auto& m : all) {
        if (!m->opened)
            continue;
        for (const char* label : {"lbli", "lblt", "lbly", "lbldy", "lblMin", "lblMax"})
            std::fprintf(err, "%s: %s\n", m->spec->name.c_str(), m->view.Text(label).c_str());
        if (!m->journal->On()) {
            std::fprintf(err, "%s: the series journal could not be written: %s\n",
                         m->spec->name.c_str(), m->journal->OffReason().c_str());
            failed = true;
        }
    }
    if (writeError != 0 && writeError != EPIPE) {
        std::fprintf(err, "tessaro-cli log: cannot write to standard output: %s\n",
                     std::strerror(writeError));
        failed = true;
    }
    return failed ? 1 : 0;
}

}  // namespace tessaro
