// Processor time of the window while a data-logger series waits between samples, with the
// meter silent (a pseudo-terminal nobody writes to) or the port not open. The series has
// dt = 2 s and runs for the measured span; then STOP, DISCONNECT and the question answered No.
//
//   tessaro_series_cpu [--silent] [--seconds N]      (goal: under 1% of a core)
#include <pty.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/KordelLibrary.h"
#include "gui/TessaroApp.h"

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    bool silent = false;
    int seconds = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--silent") {
            silent = true;
        } else if (a == "--seconds" && i + 1 < argc) {
            seconds = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--silent] [--seconds N]\n", argv[0]);
            return 2;
        }
    }
    int master = -1, slave = -1;
    char name[256] = "/nonexistent/tessaro-series-bench";
    if (silent && openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    setenv("KORDEL_COM1", name, 1);

    QApplication qt(argc, argv);
    tessaro::KordelLibrary kordel(
        [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); });
    tessaro::TessaroApp app(kordel, nullptr);
    app.Start();
    app.window.txtInterval->setText("2");
    app.window.txttmax->setText("100000");

    // Message boxes ("Could not open COM port!", the question at the end) are answered at once.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->reject();
    });
    boxes.start(100);

    double cpu0 = 0, cpu1 = 0;
    std::chrono::steady_clock::time_point wall0, wall1;
    QTimer::singleShot(1500, [&] {
        cpu0 = CpuSeconds();
        wall0 = std::chrono::steady_clock::now();
    });
    QTimer::singleShot(1500 + seconds * 1000, [&] {
        cpu1 = CpuSeconds();
        wall1 = std::chrono::steady_clock::now();
        app.window.cmdStop->click();
        app.window.cmdDisconnect->click();
    });
    QTimer::singleShot(200, [&] {
        app.window.cmdStart->click();
        app.window.cmdConnect->click();  // the series runs in the first live pass
        QApplication::quit();
    });
    qt.exec();

    const double wall = std::chrono::duration<double>(wall1 - wall0).count();
    std::printf("series, %s: cpu %.2f%% of a core over %.1f s; %s\n",
                silent ? "meter silent" : "port not open",
                wall > 0 ? (cpu1 - cpu0) / wall * 100 : 0.0, wall,
                app.window.lbli->text().toStdString().c_str());
    if (master >= 0) {
        close(master);
        close(slave);
    }
    return 0;
}
