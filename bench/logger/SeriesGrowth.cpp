// Whether the window's work per sample stays the same through a long series: a series of
// 100,000 samples at dt = 0.1 s in the real window (offscreen or under a display), its series
// journal on, the meter faked with a virtual clock so that the series runs as fast as the
// window can take it. Prints the processor time per sample of each stretch of M samples, and
// the ratio of the last stretch to the first (goal: at most 1.2).
//
//   tessaro_series_growth [--samples N] [--stretch M] [--graph]     (defaults 100000, 10000)
//
// --graph opens View > Graph during the series. It redraws on its own timer, five times a
// second at most of wall-clock time, whatever the samples' pace: so the cost of one redraw
// (worked out and painted) is measured at each stretch's end too, and its ratio printed.
#include <time.h>

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "form/SeriesJournal.h"
#include "gui/TessaroApp.h"
#include "gui/graph/GraphView.h"
#include "gui/graph/GraphWindow.h"
#include "tests/support/FakeWorld.h"
#include "tests/support/FrameFixture.h"

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Hands every event on to the window's own observer, and takes the processor time at every
// stretch's end.
struct Stopwatch : tessaro::LiveObserver {
    tessaro::LiveObserver& next;
    int stretch;
    int warmUp = 1;
    std::vector<double> marks;    // the processor time at sample warmUp, warmUp + stretch, ...
    std::vector<double> redraws;  // with the graph open: one redraw's time at each mark, us
    tessaro::GraphWindow* graph = nullptr;
    std::function<void()> ended;
    Stopwatch(tessaro::LiveObserver& n, int length) : next(n), stretch(length) {}
    void OnLivePass(const tessaro::LivePass& pass) override { next.OnLivePass(pass); }
    void OnConnect(const std::string& port, bool opened) override { next.OnConnect(port, opened); }
    void OnSeriesStart() override { next.OnSeriesStart(); }
    void OnSeriesEnd() override {
        next.OnSeriesEnd();
        if (ended)
            ended();
    }
    void OnSample(const tessaro::LoggedSample& s) override {
        next.OnSample(s);
        // The first stretch begins after a warm-up (caches, the first layouts, the journal's
        // first pages), so that it is not the dearer for them.
        if (s.i < warmUp || (s.i - warmUp) % stretch != 0)
            return;
        if (graph != nullptr && s.i > warmUp) {
            constexpr int kRedraws = 20;
            const double start = CpuSeconds();
            for (int k = 0; k < kRedraws; ++k) {
                graph->RefreshNow();
                graph->ChartView()->viewport()->repaint();
            }
            redraws.push_back((CpuSeconds() - start) / kRedraws * 1e6);
        }
        marks.push_back(CpuSeconds());
    }
};

}  // namespace

int main(int argc, char** argv) {
    int samples = 100000, stretch = 10000;
    bool graph = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--samples" && i + 1 < argc) {
            samples = std::max(100, std::atoi(argv[++i]));
        } else if (a == "--stretch" && i + 1 < argc) {
            stretch = std::max(10, std::atoi(argv[++i]));
        } else if (a == "--graph") {
            graph = true;
        } else {
            std::fprintf(stderr, "usage: %s [--samples N] [--stretch M] [--graph]\n", argv[0]);
            return 2;
        }
    }
    const int warmUp = std::min(1000, samples / 10);
    stretch = std::min(stretch, (samples - warmUp) / 2);

    QApplication qt(argc, argv);
    QTemporaryDir dir;
    // A meter sending 1.234 V DC, a byte every 4 virtual ms: about two frames a sample.
    tessaro::testing::FakeKordel kordel;
    const std::vector<int> frame = tessaro::frames::MeterFrame("PF-12").values;
    std::size_t next = 0;
    kordel.whenEmpty = [&] {
        const int v = frame[next];
        next = (next + 1) % frame.size();
        return v;
    };
    tessaro::TessaroApp app(kordel, nullptr);
    tessaro::SeriesJournals journals(dir.filePath("series").toStdString());
    app.form.journals = &journals;
    app.Start();
    Stopwatch watch(*app.form.liveObserver, stretch);
    watch.warmUp = warmUp;
    app.form.liveObserver = &watch;
    // The live loop ends with the pass that ran the series.
    watch.ended = [&] { app.window.cmdDisconnect->click(); };
    app.window.txtInterval->setText("0.1");
    app.window.txttmax->setText(QString::number(samples / 10.0, 'f', 1));
    if (graph) {
        app.live.ShowGraph();
        watch.graph = &app.live.Graph();
    }

    // The question at the end is answered No.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->reject();
    });
    boxes.start(50);
    QTimer::singleShot(0, [&] {
        app.window.cmdStart->click();
        app.window.cmdConnect->click();  // the series runs in the first live pass
        QApplication::quit();
    });
    qt.exec();

    std::vector<double> perSample;  // microseconds, one a stretch
    for (std::size_t k = 1; k < watch.marks.size(); ++k)
        perSample.push_back((watch.marks[k] - watch.marks[k - 1]) / stretch * 1e6);
    if (perSample.size() < 2) {
        std::fprintf(stderr, "the series did not run its samples\n");
        return 1;
    }
    std::printf("series of %d samples (%s), processor time per sample in each stretch of %d:",
                samples, graph ? "graph open" : "graph closed", stretch);
    for (double us : perSample)
        std::printf(" %.0f", us);
    std::printf(" us\nlast stretch against the first: ratio %.2f (goal: at most 1.2)\n",
                perSample.back() / perSample.front());
    if (watch.redraws.size() >= 2) {
        std::printf("one redraw of the graph at each stretch's end:");
        for (double us : watch.redraws)
            std::printf(" %.0f", us);
        std::printf(" us\nlast against the first: ratio %.2f (goal: at most 1.2)\n",
                    watch.redraws.back() / watch.redraws.front());
    }
    return 0;
}
