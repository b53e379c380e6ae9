// Processor time of the graph window while it plots: a day of readings loaded (864,000, at
// 10 a second), then a new reading every 100 ms, as the live loop would push them.
//
//   graph_cpu_bench [--seconds N] [--follow S] [--points P] [--size WxH] [--image file.png]
//                   [--hidden]
//
// --follow S keeps the last S seconds in view (default: the whole run in view). --hidden never
// shows the window (the cost of storing the readings alone). The window is
// shown on the platform QT_QPA_PLATFORM names (offscreen when unset). Loading the points is not
// measured; after two seconds of settling, prints the process's processor time over N seconds as
// a share of one core, the redraws a second, and the points the chart was given. --image saves the
// chart at the end, for a look by eye.
#include <time.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gui/graph/GraphWindow.h"

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double WallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A slow wave with noise, like a meter on a drifting source.
double Reading(long long i) {
    return 1.5 + std::sin(i * 2e-4) + 0.02 * std::sin(i * 1.7) + 0.01 * ((i * 7919) % 13);
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 20, width = 900, height = 560;
    long long points = 864'000;
    double follow = 0;
    std::string image;
    bool hidden = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--seconds" && more) {
            seconds = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--follow" && more) {
            follow = std::atof(argv[++i]);
        } else if (a == "--points" && more) {
            points = std::max(0LL, std::atoll(argv[++i]));
        } else if (a == "--size" && more && std::sscanf(argv[++i], "%dx%d", &width, &height) == 2) {
        } else if (a == "--hidden") {
            hidden = true;
        } else if (a == "--image" && more) {
            image = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: %s [--seconds N] [--follow S] [--points P] [--size WxH] "
                         "[--image file.png] [--hidden]\n",
                         argv[0]);
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);

    tessaro::GraphWindow graph;
    graph.SetUnit("V (volt)");
    long long next = 0;
    for (; next < points; ++next)
        graph.AddReading(next * 0.1, Reading(next));
    if (follow > 0) {
        graph.SetFollowSeconds(follow);
        graph.SetFollow(true);
    }
    graph.resize(width, height);
    if (!hidden)
        graph.show();

    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    QObject::connect(&meter, &QTimer::timeout, [&] {
        graph.AddReading(next * 0.1, Reading(next));
        ++next;
    });
    meter.start(100);

    double cpu0 = 0, wall0 = 0;
    long long redraws0 = 0;
    QTimer::singleShot(2000, [&] {
        cpu0 = CpuSeconds();
        wall0 = WallSeconds();
        redraws0 = graph.Refreshes();
    });
    QTimer::singleShot(2000 + seconds * 1000, [&] {
        const double cpu = CpuSeconds() - cpu0, wall = WallSeconds() - wall0;
        const double redraws = static_cast<double>(graph.Refreshes() - redraws0);
        std::printf(
            "%s: cpu %.2f%% of a core over %.1f s; %lld readings; %.1f redraws/s, %.2f ms of "
            "processor each; %d points to the chart\n",
            hidden       ? "hidden"
            : follow > 0 ? ("follow " + std::to_string(static_cast<int>(follow)) + " s").c_str()
                         : "whole run",
            cpu / wall * 100, wall, next, redraws / wall, redraws > 0 ? cpu / redraws * 1e3 : 0.0,
            graph.PlottedPoints());
        if (!image.empty()) {
            QString error;
            if (!graph.SaveImage(QString::fromStdString(image), &error))
                std::fprintf(stderr, "%s\n", qPrintable(error));
        }
        QApplication::quit();
    });
    return QApplication::exec();
}
