// Processor time of the real window program while its live loop runs: the window, its Qt pump
// and libkordel, with CONNECT clicked and DISCONNECT after the measured span.
//
//   tessaro_cpu_bench [--sending | --silent | --unplugged] [--moving] [--seconds N] [--period MS]
//                     [--series DT] [--graph POINTS] [--follow S] [--paints] [--every S]
//
// The port is COM1 as KORDEL_COM1 maps it (a path that does not exist: the port does not open).
// --silent makes a pseudo-terminal of its own that nobody writes to (a meter switched off);
// --unplugged closes that pseudo-terminal right after CONNECT (a meter unplugged: the window
// waits for it to come back, trying the port every half second);
// --sending makes one on which a child process sends captured display frames at the meter's pace
// of 4.3 ms a byte, one frame every MS milliseconds (--period, default 350; 100 is ten frames a
// second; its processor time is not counted). The display and the unit and mode under it change
// with every frame; with --moving only the display does (a drifting reading). --series DT runs a
// series at the interval DT seconds (START before CONNECT) during the measured span. --graph
// POINTS opens View > Graph and, once the loop runs, loads POINTS readings a tenth of a second
// apart that end where the loop's readings begin (864000: a day), as if the loop had run that
// long; --follow S has the graph follow the last S seconds.
//
// Prints the process's processor time as a share of one core over the span (from 3 s after the
// start; with --every S also that of each span of S seconds, as it goes: a load that grows
// with a long series shows there), and the longest delay with which a timer event was handled
// (how late a click would be answered); with --paints, the paint events of each widget during
// the span (counting them costs time too).
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "gui/TessaroApp.h"
#include "gui/graph/GraphWindow.h"
#include "kordel.h"

namespace {

// The five library functions, linked directly.
class LinkedKordel : public tessaro::KordelFunctions {
  public:
    int OPENCOM(const std::string& settings) override { return ::OPENCOM(settings.c_str()); }
    int READBYTE() override {
        ++reads;
        return ::READBYTE();
    }
    long long reads = 0;
    void CLOSECOM() override { ::CLOSECOM(); }
    void TIMEINIT() override { ::TIMEINIT(); }
    std::int32_t TIMEREAD() override { return ::TIMEREAD(); }
};

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

using Clock = std::chrono::steady_clock;

// Counts the paint events of every widget, by object name (or class), while `on`.
class PaintCounter : public QObject {
  public:
    bool on = false;
    std::map<std::string, long> counts;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (on && event->type() == QEvent::Paint) {
            ++counts[watched->objectName().isEmpty() ? watched->metaObject()->className()
                                                     : watched->objectName().toStdString()];
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    int seconds = 10;
    int everySeconds = 0;  // --every S: the load of each span of S seconds too
    int periodMs = 350;
    std::string seriesDt;
    long long graphPoints = -1;
    double followSeconds = 0;
    bool silent = false, sending = false, unplugged = false, moving = false, countPaints = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--silent") {
            silent = true;
        } else if (a == "--sending") {
            sending = true;
        } else if (a == "--unplugged") {
            silent = unplugged = true;
        } else if (a == "--moving") {
            moving = true;
        } else if (a == "--paints") {
            countPaints = true;
        } else if (a == "--seconds" && more) {
            seconds = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--every" && more) {
            everySeconds = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--period" && more) {
            periodMs = std::max(70, std::atoi(argv[++i]));
        } else if (a == "--series" && more) {
            seriesDt = argv[++i];
        } else if (a == "--graph" && more) {
            graphPoints = std::max(0LL, std::atoll(argv[++i]));
        } else if (a == "--follow" && more) {
            followSeconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--sending | --silent | --unplugged] [--moving] [--seconds N] "
                         "[--period MS] "
                         "[--series DT] [--graph POINTS] [--follow S] [--paints] [--every S]\n",
                         argv[0]);
            return 2;
        }
    }
    int master = -1, slave = -1;
    pid_t meter = -1;
    if (silent || sending) {
        char name[256];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            std::perror("openpty");
            return 1;
        }
        setenv("KORDEL_COM1", name, 1);
    }
    if (sending) {
        meter = fork();
        if (meter == 0) {
            // The displays -3.541 V DC (auto range) and 0.854 V (diode test) by turns: the big
            // display and the unit and mode under it change with every frame. With --moving,
            // -3.541 V DC and -1.628 V DC, both on auto range: a drifting reading, whose unit
            // and mode stay.
            const unsigned char frames[3][14] = {{0x17, 0x29, 0x3F, 0x4B, 0x5E, 0x62, 0x77, 0x80,
                                                  0x95, 0xA0, 0xB0, 0xC0, 0xD4, 0xE8},
                                                 {0x11, 0x27, 0x3D, 0x4F, 0x5F, 0x63, 0x7E, 0x82,
                                                  0x97, 0xA1, 0xB0, 0xC0, 0xD4, 0xE8},
                                                 {0x17, 0x28, 0x35, 0x4F, 0x5E, 0x65, 0x7B, 0x87,
                                                  0x9F, 0xA0, 0xB0, 0xC0, 0xD4, 0xE8}};
            for (int n = 0;; ++n) {
                for (unsigned char b : frames[n % 2 == 0 ? 0 : moving ? 2 : 1]) {
                    if (write(master, &b, 1) < 0)
                        _exit(0);
                    usleep(4300);
                }
                usleep(static_cast<useconds_t>(periodMs * 1000 - 14 * 4300));
            }
        }
    }

    QApplication qt(argc, argv);
    PaintCounter paints;
    if (countPaints)
        qt.installEventFilter(&paints);
    LinkedKordel kordel;
    tessaro::TessaroApp app(kordel, nullptr);
    app.Start();
    if (!seriesDt.empty()) {
        app.window.txtInterval->setText(QString::fromStdString(seriesDt));
        app.window.txttmax->setText("1000000");
        app.window.cmdStart->click();
    }

    // The day of readings, loaded once the loop (or its series) has set the graph's time base.
    tessaro::GraphWindow& graph = app.live.Graph();
    bool loaded = false;
    QTimer loader;
    if (graphPoints >= 0) {
        app.window.mnuGraph->trigger();
        if (followSeconds > 0) {
            graph.SetFollowSeconds(followSeconds);
            graph.SetFollow(true);
        }
        QObject::connect(&loader, &QTimer::timeout, [&] {
            const auto base = seriesDt.empty() ? tessaro::GraphWindow::TimeBase::SinceConnect
                                               : tessaro::GraphWindow::TimeBase::Series;
            if (loaded || graph.GetTimeBase() != base || graph.Points().empty())
                return;
            loaded = true;
            const double end = graph.Points().back().t;
            graph.Clear();
            for (long long i = graphPoints; i > 0; --i)
                graph.AddReading(end - static_cast<double>(i) * 0.1, 1.5 + std::sin(i * 2e-4));
            graph.AddReading(end, 1.5);
        });
        loader.start(50);
    }

    double cpu0 = 0, cpu1 = 0;
    Clock::time_point wall0, wall1;
    long long worstLateMs = 0;
    bool measuring = false;
    long long reads0 = 0, reads1 = 0;
    std::string status, value;  // as shown at the end of the measured span

    // A message box (the port did not open, the end of a series) is answered soon.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->accept();
        }
    });
    boxes.start(500);

    // A timer due every 250 ms: how late it is handled is how late a click would be answered.
    // (One timer, four times a second, so that the probe costs the process little of what is
    // measured.)
    constexpr auto kTick = std::chrono::milliseconds(250);
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    Clock::time_point due = Clock::now() + kTick;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(now - due);
        if (measuring)
            worstLateMs = std::max(worstLateMs, static_cast<long long>(late.count()));
        // The timer's next time: a tick on from this one, or from now when it came that late.
        due += kTick;
        if (due < now)
            due = now + kTick;
    });
    ticks.start(kTick);

    // Measured from 3 s after CONNECT (the graph's day is loaded by then).
    constexpr int kSettleMs = 3000;
    QTimer::singleShot(kSettleMs, [&] {
        measuring = true;
        paints.on = true;
        cpu0 = CpuSeconds();
        reads0 = kordel.reads;
        wall0 = Clock::now();
    });
    // The load of each span of --every seconds, as the measured span goes on: a load that
    // grows with a long series shows here.
    QTimer spans;
    double spanCpu = 0;
    Clock::time_point spanWall;
    int span = 0;
    QObject::connect(&spans, &QTimer::timeout, [&] {
        const double cpu = CpuSeconds();
        const auto now = Clock::now();
        const double wall = std::chrono::duration<double>(now - spanWall).count();
        std::printf("  span %d: cpu %.2f%% of a core; %s\n", ++span,
                    wall > 0 ? (cpu - spanCpu) / wall * 100 : 0.0,
                    app.window.lbli->text().toStdString().c_str());
        std::fflush(stdout);
        spanCpu = cpu;
        spanWall = now;
    });
    if (everySeconds > 0) {
        QTimer::singleShot(kSettleMs, [&] {
            spanCpu = CpuSeconds();
            spanWall = Clock::now();
            spans.start(everySeconds * 1000);
        });
    }
    QTimer::singleShot(kSettleMs + seconds * 1000, [&] {
        spans.stop();
        cpu1 = CpuSeconds();
        reads1 = kordel.reads;
        wall1 = Clock::now();
        measuring = false;
        paints.on = false;
        status = app.window.lblConnection->text().toStdString();
        value = app.window.lblValue->text().toStdString();
        app.window.cmdDisconnect->click();
    });
    if (unplugged) {
        QTimer::singleShot(400, [&] {
            close(master);
            close(slave);
            master = slave = -1;
        });
    }
    QTimer::singleShot(200, [&] {
        app.window.cmdConnect->click();  // returns when DISCONNECT has ended the loop
        QApplication::quit();
    });
    qt.exec();

    const double wall = std::chrono::duration<double>(wall1 - wall0).count();
    const double share = wall > 0 ? (cpu1 - cpu0) / wall * 100 : 0;
    std::printf(
        "cpu %.2f%% of a core over %.1f s; status %s; value %s; %.0f reads/s; longest event delay "
        "%lld ms\n",
        share, wall, status.c_str(), value.c_str(), wall > 0 ? (reads1 - reads0) / wall : 0.0,
        worstLateMs);
    if (graphPoints >= 0)
        std::printf("  graph: %zu readings, %lld redraws\n", graph.Points().size(),
                    graph.Refreshes());
    if (countPaints) {
        std::string painted;
        for (const auto& [name, count] : paints.counts)
            painted += " " + name + " " + std::to_string(count);
        std::printf("  paints:%s\n", painted.c_str());
    }
    if (meter > 0) {
        kill(meter, SIGTERM);
        waitpid(meter, nullptr, 0);
    }
    if (master >= 0) {
        close(master);
        close(slave);
    }
    return 0;
}
