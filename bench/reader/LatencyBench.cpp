// The time from the last byte of a frame arriving at the pseudo-terminal to tessaro-cli read
// printing its line. The first 13 bytes of each frame go out, then after a pause the 14th; the
// clock runs from writing that byte to reading the line from the program's output.
//
// The same is measured for the pseudo-terminal's floor: a plain reader (this program, started
// with --floor) that opens the slave, reads it a byte at a time and writes a line after every
// 14th byte, with nothing in between. The ratio of the two medians says what the reading engine
// adds to what any reader of the line must wait.
//   reader_latency_bench [frames]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// --floor: the plain reader of the slave named by KORDEL_COM1.
int Floor() {
    const char* path = std::getenv("KORDEL_COM1");
    const int fd = path != nullptr ? open(path, O_RDWR | O_NOCTTY) : -1;
    if (fd < 0)
        return 1;
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    int count = 0;
    unsigned char b = 0;
    while (read(fd, &b, 1) == 1) {
        if (++count % 14 == 0 && write(1, "x\n", 2) != 2)
            return 0;
    }
    return 0;
}

struct Figures {
    std::size_t frames = 0;
    double median = 0, p90 = 0, max = 0;
};

// Runs `args` on a fresh pseudo-terminal (KORDEL_COM1 names its slave) and times `frames` frames.
std::optional<Figures> Measure(std::vector<std::string> args, int frames) {
    int master = -1, slave = -1;
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
        std::perror("openpty");
        return std::nullopt;
    }
    std::string port = std::string("KORDEL_COM1=") + ttyname(slave);
    close(slave);

    int out[2];
    if (pipe(out) != 0)
        return std::nullopt;
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> env{port.data()};
    for (char** e = environ; *e != nullptr; ++e)
        env.push_back(*e);
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) {
        std::perror("posix_spawn");
        return std::nullopt;
    }
    close(out[1]);

    // Wait until the program has the port open and set up.
    for (pollfd p{master, POLLOUT, 0};; p.revents = 0) {
        poll(&p, 1, 10);
        if ((p.revents & POLLHUP) == 0)
            break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const unsigned char frame[14] = {0x17, 0x27, 0x3D, 0x42, 0x57, 0x6B, 0x7F,
                                     0x83, 0x9F, 0xA0, 0xB0, 0xC0, 0xD4, 0xE8};
    std::vector<double> micros;
    for (int i = 0; i < frames; ++i) {
        if (write(master, frame, 13) != 13)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto sent = Clock::now();
        if (write(master, frame + 13, 1) != 1)
            break;
        char c = 0;
        pollfd p{out[0], POLLIN, 0};
        while (c != '\n' && poll(&p, 1, 2000) > 0 && read(out[0], &c, 1) == 1) {
        }
        if (c != '\n')
            break;
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(out[0]);
    close(master);
    if (micros.empty())
        return std::nullopt;
    std::sort(micros.begin(), micros.end());
    return Figures{micros.size(), micros[micros.size() / 2], micros[micros.size() * 9 / 10],
                   micros.back()};
}

void Print(const char* what, const Figures& f) {
    std::printf("%-12s frames %zu  latency median %.0f us  90th percentile %.0f us  max %.0f us\n",
                what, f.frames, f.median, f.p90, f.max);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--floor")
        return Floor();
    int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    if (frames < 1)
        frames = 200;

    const std::string count = std::to_string(frames);
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    const auto floor = Measure({self, "--floor"}, frames);
    const auto cli = Measure({TESSARO_CLI, "read", "--tsv", "--count", count}, frames);
    if (!cli || !floor) {
        std::fprintf(stderr, "no line came back\n");
        return 1;
    }
    Print("pty floor", *floor);
    Print("tessaro-cli", *cli);
    std::printf("median / 1 ms goal = %.3f (%s)\n", cli->median / 1000.0,
                cli->median < 1000.0 ? "met" : "missed");
    std::printf("median / pty floor = %.2f (%+.0f us)\n", cli->median / floor->median,
                cli->median - floor->median);
    return cli->median < 1000.0 ? 0 : 2;
}
