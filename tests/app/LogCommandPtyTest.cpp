#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "reader/NumberText.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/RawPty.h"

namespace tessaro {
namespace {

// BL-02 (09.97 V DC) and PF-12 (-3.541 V DC) of the captured frames.
std::vector<unsigned char> FrameOf(const char* id) {
    const auto& values = frames::MeterFrame(id).values;
    return {values.begin(), values.end()};
}
const std::vector<unsigned char> kFrames[2] = {FrameOf("BL-02"), FrameOf("PF-12")};
constexpr int kFramePeriodMs = 100;

struct CliRun {
    int status = -1;
    std::string out, err;
    std::vector<std::string> lines;
};

// Where the child's standard output goes: the test's pipe, which may be closed after some
// lines (as | head -1 does), or a file of its own (/dev/full).
struct Output {
    std::size_t closeAfterLines = 0;  // 0: read to the end
    const char* file = nullptr;
};

// Runs tessaro-cli log with `args` on a pseudo-terminal fed with a frame every 100 ms, for at
// most 20 s. `onLine` runs when a line has been printed, with the child's pid.
CliRun RunLog(const std::vector<std::string>& args, void (*onLine)(pid_t, std::size_t) = nullptr,
              Output output = {}) {
    CliRun run;
    const testing::RawPty pty = testing::OpenRawPty(true);  // the slave kept open: no hang-up
    EXPECT_GE(pty.master, 0);
    const int master = pty.master;
    const int slave = pty.slave;
    const std::string slaveName = pty.path;

    int outPipe[2], errPipe[2];
    EXPECT_EQ(pipe(outPipe), 0);
    EXPECT_EQ(pipe(errPipe), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(output.file != nullptr ? open(output.file, O_WRONLY) : outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);  // the reader of the output is the test alone
        close(errPipe[0]);
        close(master);
        setenv("KORDEL_COM1", slaveName.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(TESSARO_CLI), const_cast<char*>("log")};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TESSARO_CLI, argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    if (output.file != nullptr)
        close(outPipe[0]);

    const auto start = std::chrono::steady_clock::now();
    auto nextFrame = start;
    int frame = 0;
    bool outOpen = output.file == nullptr, errOpen = true;
    std::size_t linesSeen = 0;
    while ((outOpen || errOpen) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextFrame) {
            EXPECT_EQ(write(master, kFrames[frame++ % 2].data(), 14), 14);
            nextFrame += std::chrono::milliseconds(kFramePeriodMs);
        }
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        poll(fds, 2, 10);
        char buf[4096];
        for (int i = 0; i < 2; ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP)) == 0)
                continue;
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                (i == 0 ? outOpen : errOpen) = false;
                continue;
            }
            (i == 0 ? run.out : run.err).append(buf, static_cast<std::size_t>(n));
        }
        std::size_t lines = 0;
        for (char c : run.out)
            lines += c == '\n';
        if (onLine != nullptr && lines > linesSeen)
            onLine(child, lines);
        linesSeen = lines;
        if (outOpen && output.closeAfterLines > 0 && lines >= output.closeAfterLines) {
            close(outPipe[0]);
            outOpen = false;
        }
    }
    if (outOpen || errOpen)
        kill(child, SIGKILL);
    waitpid(child, &run.status, 0);
    if (outOpen)
        close(outPipe[0]);
    close(errPipe[0]);
    close(slave);
    close(master);

    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        run.lines.push_back(line);
    return run;
}

// Stamps are sums of wait lengths: each wait ends with the first frame read after dt, so
// stamps lie more than dt apart, and (with slack for a loaded machine) less than a second more.
void ExpectSeries(const CliRun& run, std::size_t samples, double dt) {
    ASSERT_TRUE(WIFEXITED(run.status)) << run.err;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.err;
    ASSERT_EQ(run.lines.size(), samples) << run.out;
    const std::set<std::string> values{" 9.97", "-3.541"};
    double previous = 0;
    for (std::size_t i = 0; i < run.lines.size(); ++i) {
        const auto& line = run.lines[i];
        const auto tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_EQ(values.count(line.substr(tab + 1)), 1u) << line;
        const double stamp = LeadingNumber(line.substr(0, tab));
        EXPECT_EQ(line.substr(0, tab), NumberText(static_cast<float>(stamp))) << line;
        if (i == 0) {
            EXPECT_GT(stamp, 0) << "the first stamp is the first frame's read, not 0";
            EXPECT_LT(stamp, 10.0 * kFramePeriodMs / 1000);
        } else {
            EXPECT_GT(stamp - previous, dt) << line;
            EXPECT_LT(stamp - previous, dt + 10.0 * kFramePeriodMs / 1000) << line;
        }
        previous = stamp;
    }
}

TEST(LogCommandPty, SeriesOnAPseudoTerminal) {
    const CliRun run = RunLog({"--dt", "0.5", "--tmax", "1.5"});
    ExpectSeries(run, 3, 0.5);
    EXPECT_EQ(run.err.rfind("i = 3\nt/s =", 0), 0u) << run.err;
}

TEST(LogCommandPty, CommaAndCrLf) {
    // dt = 0: round(9 / 3) samples, one a frame.
    const CliRun run = RunLog({"--dt", "0", "--tmax", "9", "--comma", "--crlf"});
    ASSERT_EQ(run.lines.size(), 3u) << run.out << run.err;
    for (const auto& line : run.lines) {
        ASSERT_EQ(line.back(), '\r') << line;
        EXPECT_EQ(line.find('.'), std::string::npos) << line;
        const std::string value = line.substr(line.find('\t') + 1);
        EXPECT_TRUE(value == " 9,97\r" || value == "-3,541\r") << line;
    }
}

TEST(LogCommandPty, InterruptEndsTheSeriesAfterTheWait) {
    const CliRun run = RunLog({"--dt", "1", "--tmax", "100"}, [](pid_t child, std::size_t lines) {
        if (lines == 1)
            kill(child, SIGINT);
    });
    ExpectSeries(run, 1, 1);
    EXPECT_EQ(run.err.rfind("i = 1\n", 0), 0u) << run.err;
}

TEST(LogCommandPty, ASecondInterruptEndsTheProgramAtOnce) {
    const CliRun run = RunLog({"--dt", "5", "--tmax", "100"}, [](pid_t child, std::size_t lines) {
        if (lines == 1) {
            kill(child, SIGINT);
            usleep(100000);
            kill(child, SIGINT);
        }
    });
    ASSERT_TRUE(WIFSIGNALED(run.status)) << run.out << run.err;
    EXPECT_EQ(WTERMSIG(run.status), SIGINT);
    EXPECT_EQ(run.lines.size(), 1u) << "the wait in progress was not waited out";
}

// A reader of the output that goes away ends a long series at its next write, with status 0
// and no SIGPIPE death; a full device ends it with status 1 and the reason. The printed lines
// and the CSV on standard output alike.
TEST(LogCommandPty, AnOutputThatCannotBeWrittenEndsTheSeries) {
    struct Row {
        const char* name;
        std::vector<std::string> extra;
        Output output;
        int status;
        const char* reason;  // on standard error, or nullptr for none
    };
    const char* const kFull = "tessaro-cli log: cannot write to standard output: No space left";
    const Row rows[] = {
        {"lines into a closed pipe", {}, {.closeAfterLines = 1}, 0, nullptr},
        {"CSV into a closed pipe", {"--csv", "-"}, {.closeAfterLines = 2}, 0, nullptr},
        {"lines onto a full device", {}, {.file = "/dev/full"}, 1, kFull},
        {"CSV onto a full device", {"--csv", "-"}, {.file = "/dev/full"}, 1, kFull},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args{"--dt", "0.2", "--tmax", "1000"};
        args.insert(args.end(), row.extra.begin(), row.extra.end());
        const auto start = std::chrono::steady_clock::now();
        const CliRun run = RunLog(args, nullptr, row.output);
        ASSERT_TRUE(WIFEXITED(run.status)) << "signal " << WTERMSIG(run.status) << ": " << run.err;
        EXPECT_EQ(WEXITSTATUS(run.status), row.status) << run.err;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15))
            << "the series ended at the write, not at its end";
        if (row.reason != nullptr) {
            EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err.find("cannot write"), std::string::npos) << run.err;
        }
        EXPECT_EQ(run.err.find("i = "), std::string::npos) << "no captions: " << run.err;
    }
}

}  // namespace
}  // namespace tessaro
