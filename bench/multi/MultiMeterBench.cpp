// tessaro-cli read with eight meters in one process, against one meter, in one run.
//
// Latency: the bench holds the pseudo-terminals itself. Every meter gets a frame every 100 ms
// (10 frames/s), the meters' frames spread over the period as unsynchronised meters' are; the
// first 13 bytes go out, then after a pause the 14th, and the clock runs from writing that byte
// to reading the meter's line from the program's output. The figure is the median over all
// frames of all meters, with 8 meters and with 1, run in turns.
//
// Load: tessaro-sim --count 8 sends at 10 frames/s (one meter for the comparison), then sends
// nothing (--silent), then is unplugged; the processor time of the tessaro-cli process over the
// run, as a share of one core.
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
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& args, int outFd) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Stop(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Processor time of a process so far, seconds (user and system).
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::atof(field.c_str());
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The latencies in microseconds of `meters` meters at 10 frames/s for `seconds`, added to
// `micros`; false when no line came back.
bool Latencies(int meters, int seconds, std::vector<double>& micros) {
    std::vector<int> masters;
    std::vector<std::string> args = {TESSARO_CLI, "read", "--tsv"};
    for (int k = 0; k < meters; ++k) {
        int master = -1, slave = -1;
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0)
            return false;
        args.push_back("--port");
        args.push_back(
            (meters > 1 ? std::string("m").append(std::to_string(k)) + "=" : std::string()) +
            ttyname(slave));
        close(slave);
        masters.push_back(master);
    }
    int out[2];
    if (pipe(out) != 0)
        return false;
    const pid_t pid = Spawn(args, out[1]);
    close(out[1]);
    // Wait until the program has every port open.
    for (int master : masters)
        for (pollfd p{master, POLLOUT, 0};; p.revents = 0) {
            poll(&p, 1, 10);
            if ((p.revents & POLLHUP) == 0)
                break;
        }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const unsigned char frame[14] = {0x17, 0x27, 0x3D, 0x42, 0x57, 0x6B, 0x7F,
                                     0x83, 0x9F, 0xA0, 0xB0, 0xC0, 0xD4, 0xE8};
    const auto period = std::chrono::milliseconds(100);
    const auto spread = period / std::max(meters, 1);
    std::vector<std::deque<Clock::time_point>> sent(static_cast<std::size_t>(meters));
    const std::size_t before = micros.size();
    std::string pending;
    const auto start = Clock::now() + std::chrono::milliseconds(50);
    // The events: meter k's 13 bytes at its slot, its 14th byte 5 ms later.
    struct Event {
        Clock::time_point at;
        int meter;
        bool last;
    };
    std::vector<Event> events;
    for (int n = 0; n < seconds * 10; ++n)
        for (int k = 0; k < meters; ++k) {
            const auto slot = start + period * n + spread * k;
            events.push_back({slot, k, false});
            events.push_back({slot + std::chrono::milliseconds(5), k, true});
        }
    std::sort(events.begin(), events.end(),
              [](const Event& a, const Event& b) { return a.at < b.at; });
    auto readLines = [&](int timeoutMs) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return;
        const auto now = Clock::now();
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            return;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            int k = 0;
            if (meters > 1)
                k = std::atoi(line.c_str() + 1);
            auto& queue = sent[static_cast<std::size_t>(k)];
            if (queue.empty() || line.find('\t') == std::string::npos)
                continue;
            micros.push_back(
                std::chrono::duration<double, std::micro>(now - queue.front()).count());
            queue.pop_front();
        }
    };
    for (const Event& e : events) {
        for (auto now = Clock::now(); now < e.at; now = Clock::now())
            readLines(static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(e.at - now).count()));
        const int master = masters[static_cast<std::size_t>(e.meter)];
        if (!e.last) {
            if (write(master, frame, 13) != 13)
                break;
            continue;
        }
        sent[static_cast<std::size_t>(e.meter)].push_back(Clock::now());
        if (write(master, frame + 13, 1) != 1)
            break;
    }
    for (int i = 0; i < 20; ++i)
        readLines(10);
    Stop(pid);
    for (int master : masters)
        close(master);
    close(out[0]);
    return micros.size() > before;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The share of one core that tessaro-cli read takes over `seconds` with `meters` meters of
// tessaro-sim run with `simArgs`.
double Load(int meters, int seconds, const std::vector<std::string>& simArgs) {
    char dir[] = "/tmp/tessaro-multi-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return -1;
    std::vector<std::string> sim = {TESSARO_SIM, "--count", std::to_string(meters), "--link-dir",
                                    std::string(dir) + "/m"};
    sim.insert(sim.end(), simArgs.begin(), simArgs.end());
    const int devNull = open("/dev/null", O_WRONLY);
    const pid_t simPid = Spawn(sim, devNull);
    const std::string link = std::string(dir) + "/m/meter" + std::to_string(meters);
    for (int i = 0; i < 200 && access(link.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> args = {TESSARO_CLI, "read"};
    for (int k = 1; k <= meters; ++k) {
        args.push_back("--port");
        args.push_back(std::string("m").append(std::to_string(k)) + "=" + dir + "/m/meter" +
                       std::to_string(k));
    }
    const pid_t pid = Spawn(args, devNull);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // started, ports open, unplugged
    const double before = CpuSeconds(pid);
    const auto from = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double used = CpuSeconds(pid) - before;
    const double wall = std::chrono::duration<double>(Clock::now() - from).count();
    Stop(pid);
    Stop(simPid);
    close(devNull);
    std::string remove = std::string("rm -rf ") + dir;
    if (std::system(remove.c_str()) != 0)
        std::fprintf(stderr, "multi_meter_bench: could not remove %s\n", dir);
    return 100 * used / wall;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 10;
    std::signal(SIGPIPE, SIG_IGN);

    // One meter and eight in turns, a few rounds each, so that the machine's other load, which
    // changes over a minute, weighs on both alike; one meter three times as long, for a median
    // over a number of frames near that of eight.
    constexpr int kRounds = 4;
    const int roundSeconds = std::max(1, seconds / 2);
    std::vector<double> oneMicros, eightMicros;
    for (int round = 0; round < kRounds; ++round) {
        if (!Latencies(1, 3 * roundSeconds, oneMicros) ||
            !Latencies(8, roundSeconds, eightMicros)) {
            std::fprintf(stderr, "no line came back\n");
            return 1;
        }
    }
    const double one = Median(oneMicros);
    const double eight = Median(eightMicros);
    const double ratio = eight / one;
    for (auto* v : {&oneMicros, &eightMicros}) {
        std::sort(v->begin(), v->end());
        std::printf(
            "%s: %zu frames, latency 10%% %.0f us, 25%% %.0f, 50%% %.0f, 75%% %.0f, 90%% %.0f\n",
            v == &oneMicros ? "1 meter " : "8 meters", v->size(), (*v)[v->size() / 10],
            (*v)[v->size() / 4], (*v)[v->size() / 2], (*v)[v->size() * 3 / 4],
            (*v)[v->size() * 9 / 10]);
    }
    std::printf(
        "latency median: 1 meter %.0f us, 8 meters %.0f us; 8 / 1 = %.3f (goal <= 1.1: %s)\n", one,
        eight, ratio, ratio <= 1.1 ? "met" : "missed");

    if (argc > 2 && std::string(argv[2]) == "latency")
        return ratio <= 1.1 ? 0 : 2;
    const double loadOne = Load(1, seconds, {"--period", "100"});
    const double loadEight = Load(8, seconds, {"--period", "100"});
    const double silent = Load(8, seconds, {"--silent"});
    const double unplugged = Load(8, seconds, {"--unplug-after", "0.5"});
    std::printf(
        "load at 10 frames/s: 1 meter %.2f%% of a core, 8 meters %.2f%% (%.3f%% per "
        "meter; goal < 0.5%%: %s)\n",
        loadOne, loadEight, loadEight / 8, loadEight / 8 < 0.5 ? "met" : "missed");
    std::printf(
        "load of 8 silent meters %.2f%%, of 8 unplugged meters %.2f%% (%.3f%% and %.3f%% "
        "per meter)\n",
        silent, unplugged, silent / 8, unplugged / 8);
    return ratio <= 1.1 && loadEight / 8 < 0.5 ? 0 : 2;
}
