// tessaro-sim as a program: its pseudo-terminal, its link, readers that come and go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "reader/protocols/FrameFormat.h"

extern char** environ;

namespace {

// A running tessaro-sim; its first output line is the slave path.
struct Sim {
    pid_t pid = -1;
    std::string path;

    explicit Sim(std::vector<std::string> args, int lines = 1) {
        args.insert(args.begin(), TESSARO_SIM);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn(&pid, TESSARO_SIM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        char c;
        pollfd p{out[0], POLLIN, 0};
        while (poll(&p, 1, 5000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
            path += c;
        for (int line = 1; line < lines; ++line) {
            std::string next;
            while (poll(&p, 1, 5000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
                next += c;
            more.push_back(next);
        }
        close(out[0]);
    }
    // The further lines of its output (one slave path per meter after the first).
    std::vector<std::string> more;
    int Stop() {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Sim() {
        if (pid > 0)
            Stop();
    }
};

// Reads from the slave until a whole frame (high nibbles 1 to E in order) arrived or 3 s passed.
std::vector<int> ReadFrame(int fd) {
    std::vector<int> frame;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline && frame.size() < 14) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        unsigned char byte;
        if (read(fd, &byte, 1) != 1)
            continue;
        int position = byte >> 4;
        if (position == 1)
            frame.clear();
        if (position == static_cast<int>(frame.size()) + 1)
            frame.push_back(byte);
    }
    return frame;
}

// Everything that arrives on the slave within ms milliseconds.
std::string ReadFor(int fd, int ms) {
    std::string bytes;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        char buf[64];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0)
            bytes.append(buf, static_cast<std::size_t>(n));
    }
    return bytes;
}

TEST(TessaroSim, SendsFramesToReadersThatComeAndGo) {
    Sim sim({"--display", "1.234", "--symbols", "V DC", "--period", "80"});
    ASSERT_EQ(sim.path.rfind("/dev/pts/", 0), 0u) << sim.path;
    // No reader yet: the simulator keeps running. Then three readers one after the other.
    usleep(200000);
    const std::vector<int> expected = {0x14, 0x20, 0x35, 0x4D, 0x5B, 0x61, 0x7F,
                                       0x82, 0x97, 0xA0, 0xB0, 0xC0, 0xD4, 0xE0};
    for (int reader = 0; reader < 3; ++reader) {
        int fd = open(sim.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0) << "reader " << reader;
        EXPECT_EQ(ReadFrame(fd), expected) << "reader " << reader;
        close(fd);
    }
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(TessaroSim, LinksItsSlaveAndRemovesTheLink) {
    char dir[] = "/tmp/tessaro-sim-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string link = std::string(dir) + "/meter";
    ASSERT_EQ(symlink("/nonexistent", link.c_str()), 0);  // a stale link is replaced
    {
        Sim sim({"--link", link, "--silent"});
        char target[256] = {};
        ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(std::string(target), sim.path);
        EXPECT_EQ(sim.Stop(), 0);
    }
    struct stat st {};
    EXPECT_NE(lstat(link.c_str(), &st), 0);

    // A file that is no link is left alone.
    FILE* f = std::fopen(link.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    Sim refused({"--link", link});
    EXPECT_EQ(refused.path, "");
    int status = 0;
    waitpid(refused.pid, &status, 0);
    refused.pid = -1;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    unlink(link.c_str());
    rmdir(dir);
}

// Waits up to 5 s for the link to lead somewhere (or, with `gone`, nowhere); its target.
std::string WaitForLink(const std::string& link, bool gone = false) {
    for (int i = 0; i < 500; ++i) {
        char target[256] = {};
        const bool there = readlink(link.c_str(), target, sizeof target - 1) > 0;
        if (there != gone)
            return target;
        usleep(10000);
    }
    return "(timed out)";
}

TEST(TessaroSim, UnpluggedAndPluggedInAgainUnderTheSameLink) {
    char dir[] = "/tmp/tessaro-sim-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/meter";
    Sim sim({"--link", link, "--display", "1.234", "--symbols", "V DC", "--period", "80",
             "--unplug-after", "0.5", "--replug-after", "0.7"});
    ASSERT_EQ(WaitForLink(link), sim.path);
    const int before = open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(before, 0);
    EXPECT_EQ(ReadFrame(before).size(), 14u);

    // Unplugged: the link goes, and the open slave hangs up as on a pulled cable.
    EXPECT_EQ(WaitForLink(link, true), "");
    pollfd p{before, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    EXPECT_NE(p.revents & POLLHUP, 0);
    close(before);

    // Plugged in again: a new pseudo-terminal under the same link, sending frames.
    const std::string again = WaitForLink(link);
    ASSERT_EQ(again.rfind("/dev/pts/", 0), 0u) << again;
    const int after = open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(after, 0);
    EXPECT_EQ(ReadFrame(after).size(), 14u);
    close(after);
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_NE(access(link.c_str(), F_OK), 0) << "the link goes at exit";
    rmdir(dir);
}

TEST(TessaroSim, RejectsBadOptions) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--display", "12.3"},
          {"--period", "10"},
          {"--bogus"},
          {"--unplug-after", "-1"},
          {"--replug-after", "1"},
          {"--count", "0"},
          {"--count", "2", "--link", "/tmp/x"},
          {"--unplug-meter", "1"},
          {"--count", "3", "--unplug-after", "1", "--unplug-meter", "4"}}) {
        Sim sim(args);
        int status = 0;
        waitpid(sim.pid, &status, 0);
        sim.pid = -1;
        EXPECT_EQ(WEXITSTATUS(status), 2) << args[0];
    }
}

// Another meter: the pseudo-terminal carries its line speed and stop bits (what the kernel
// keeps of its framing), and a polled meter sends a frame only in answer to "D".
TEST(TessaroSim, PlaysAnotherMetersLineAndAnswersItsPolls) {
    {
        Sim sim({"--meter", "es519xx-19200", "--period", "60"});
        int fd = open(sim.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        termios t{};
        ASSERT_EQ(tcgetattr(fd, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
        EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
        const std::string bytes = ReadFor(fd, 300);
        EXPECT_NE(bytes.find("\r\n"), std::string::npos);  // frames, unasked
        close(fd);
    }
    Sim sim({"--meter", "ascii-d", "--display", "-1.234", "--symbols", "V DC"});
    int fd = open(sim.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B1200));
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(ReadFor(fd, 300), "");  // silent until asked
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(write(fd, "D", 1), 1);
        EXPECT_EQ(ReadFor(fd, 400), "DC -1.234   V\r") << i;
    }
    close(fd);
    EXPECT_EQ(sim.Stop(), 0);
}

// Many meters from one process: each on its own pseudo-terminal under DIR/meterK, meter k
// showing the number k; one of them unplugged while the others go on.
TEST(TessaroSim, ManyMetersEachShowsItsNumberAndOneIsUnplugged) {
    char dir[] = "/tmp/tessaro-sim-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string links = std::string(dir) + "/bench";
    Sim sim({"--count", "3", "--link-dir", links, "--period", "80", "--unplug-after", "0.6",
             "--unplug-meter", "2"},
            3);
    ASSERT_EQ(sim.more.size(), 2u);
    const std::vector<std::string> paths = {sim.path, sim.more[0], sim.more[1]};
    for (int k = 1; k <= 3; ++k) {
        const std::string link = links + "/meter" + std::to_string(k);
        EXPECT_EQ(WaitForLink(link), paths[static_cast<std::size_t>(k - 1)]) << k;
        const int fd = open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0) << k;
        const tessaro::frames::Frame frame =
            tessaro::frames::Encode({std::to_string(k) + ".000", "V DC"});
        EXPECT_EQ(ReadFrame(fd), std::vector<int>(frame.begin(), frame.end())) << "meter " << k;
        close(fd);
    }
    // Meter 2 alone is pulled: its link goes, the others stay and send on.
    EXPECT_EQ(WaitForLink(links + "/meter2", true), "");
    usleep(200000);
    for (int k : {1, 3}) {
        const std::string link = links + "/meter" + std::to_string(k);
        const int fd = open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0) << k;
        EXPECT_EQ(ReadFrame(fd).size(), 14u) << k;
        close(fd);
    }
    EXPECT_EQ(sim.Stop(), 0);
    for (int k = 1; k <= 3; ++k)
        EXPECT_NE(access((links + "/meter" + std::to_string(k)).c_str(), F_OK), 0) << k;
    rmdir(links.c_str());
    rmdir(dir);
}

}  // namespace
