// Processor time of the real window program while its live loop runs: the window, its Qt pump
// and libkordel, with CONNECT clicked and DISCONNECT after the measured span.
//
//   tessaro_cpu_bench [--sending | --silent | --unplugged] [--seconds N]
//
// The port is COM1 as KORDEL_COM1 maps it (a path that does not exist: the port does not open).
// --silent makes a pseudo-terminal of its own that nobody writes to (a meter switched off);
// --unplugged closes that pseudo-terminal right after CONNECT (a meter unplugged: the window
// waits for it to come back, trying the port every half second);
// --sending makes one on which a child process sends captured display frames, one every 350 ms at
// the meter's pace of 4.3 ms a byte (its processor time is not counted). Prints the process's
// processor time as a share of one core, and the longest delay with which a timer event was handled
// (how late a click would be answered).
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
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "gui/TessaroApp.h"
#include "kordel.h"

namespace {

// The library functions the program calls, linked directly.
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
    std::string LastErrorText() override {
        char text[512];
        return ::KORDEL_LastErrorText(text, sizeof text) > 0 ? text : "";
    }
};

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
    int seconds = 10;
    bool silent = false, sending = false, unplugged = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--silent") {
            silent = true;
        } else if (a == "--sending") {
            sending = true;
        } else if (a == "--unplugged") {
            silent = unplugged = true;
        } else if (a == "--seconds" && i + 1 < argc) {
            seconds = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--sending | --silent | --unplugged] [--seconds N]\n",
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
            // The displays -3.541 V DC and 0.854 V by turns: the big display changes with
            // every frame.
            const unsigned char frames[2][14] = {{0x17, 0x29, 0x3F, 0x4B, 0x5E, 0x62, 0x77, 0x80,
                                                  0x95, 0xA0, 0xB0, 0xC0, 0xD4, 0xE8},
                                                 {0x11, 0x27, 0x3D, 0x4F, 0x5F, 0x63, 0x7E, 0x82,
                                                  0x97, 0xA1, 0xB0, 0xC0, 0xD4, 0xE8}};
            for (int n = 0;; ++n) {
                for (unsigned char b : frames[n % 2]) {
                    if (write(master, &b, 1) < 0)
                        _exit(0);
                    usleep(4300);
                }
                usleep(350000 - 14 * 4300);
            }
        }
    }

    QApplication qt(argc, argv);
    LinkedKordel kordel;
    tessaro::TessaroApp app(kordel, nullptr);
    app.Start();

    double cpu0 = 0, cpu1 = 0;
    Clock::time_point wall0, wall1;
    long long worstLateMs = 0;
    bool measuring = false;
    long long reads0 = 0, reads1 = 0;
    std::string status, value;  // as shown at the end of the measured span

    // A message box (the port did not open) is answered at once.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->accept();
        }
    });
    boxes.start(100);

    // A chain of single-shot timers, each 37 ms after the one before was handled: how late each
    // is handled is how late a click would be answered.
    constexpr auto kTick = std::chrono::milliseconds(37);
    Clock::time_point due;
    std::function<void()> tick = [&] {
        auto late = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - due);
        if (measuring)
            worstLateMs = std::max(worstLateMs, static_cast<long long>(late.count()));
        due = Clock::now() + kTick;
        QTimer::singleShot(kTick, Qt::PreciseTimer, QCoreApplication::instance(), tick);
    };
    due = Clock::now() + kTick;
    QTimer::singleShot(kTick, Qt::PreciseTimer, QCoreApplication::instance(), tick);

    QTimer::singleShot(1000, [&] {
        measuring = true;
        cpu0 = CpuSeconds();
        reads0 = kordel.reads;
        wall0 = Clock::now();
    });
    QTimer::singleShot(1000 + seconds * 1000, [&] {
        cpu1 = CpuSeconds();
        reads1 = kordel.reads;
        wall1 = Clock::now();
        measuring = false;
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
