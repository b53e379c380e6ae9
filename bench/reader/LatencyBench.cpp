// The time from the last byte of a frame arriving at the pseudo-terminal to tessaro-cli read
// printing its line. The first 13 bytes of each frame go out, then after a pause the 14th; the
// clock runs from writing that byte to reading the line from the program's output.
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
#include <string>
#include <thread>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    if (frames < 1)
        frames = 200;

    int master = -1, slave = -1;
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    std::string port = std::string("KORDEL_COM1=") + ttyname(slave);
    close(slave);

    int out[2];
    if (pipe(out) != 0)
        return 1;
    std::string count = std::to_string(frames);
    const char* args[] = {TESSARO_CLI, "read", "--tsv", "--count", count.c_str(), nullptr};
    std::vector<char*> env{port.data()};
    for (char** e = environ; *e != nullptr; ++e)
        env.push_back(*e);
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = -1;
    if (posix_spawn(&pid, TESSARO_CLI, &actions, nullptr, const_cast<char**>(args), env.data()) !=
        0) {
        std::perror("posix_spawn");
        return 1;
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
        std::string line;
        char c = 0;
        pollfd p{out[0], POLLIN, 0};
        while (c != '\n' && poll(&p, 1, 2000) > 0 && read(out[0], &c, 1) == 1)
            line += c;
        if (c != '\n')
            break;
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (micros.empty()) {
        std::fprintf(stderr, "no line came back\n");
        return 1;
    }
    std::sort(micros.begin(), micros.end());
    double median = micros[micros.size() / 2];
    std::printf("frames %zu  latency median %.0f us  90th percentile %.0f us  max %.0f us\n",
                micros.size(), median, micros[micros.size() * 9 / 10], micros.back());
    std::printf("median / 1 ms goal = %.3f (%s)\n", median / 1000.0,
                median < 1000.0 ? "met" : "missed");
    return median < 1000.0 ? 0 : 2;
}
