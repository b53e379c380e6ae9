// The command lines of the three programs as a user meets them: --help and --version answer
// on standard output with status 0 (tessaro without a display, so without a window); a usage
// error is one line and a pointer to --help on standard error, status 2; good arguments run.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// POSIX leaves this declaration to the program. It stands at global scope because inside the
// unnamed namespace it would have internal linkage and not name the C library's variable.
extern char** environ;

namespace {

// What a finished run left behind. A status of -1 means that the program never started: a pipe or
// the spawn failed.
struct Result {
    int status = -1;
    std::string out, err;
};

// Runs a program to its end (killed after 20 s) with the environment less DISPLAY,
// WAYLAND_DISPLAY and QT_QPA_PLATFORM, plus `env`.
Result RunProgram(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    // The caller's entries go first: a search from the front of the environment, as getenv makes
    // in the GNU C library, then finds them before an inherited entry of the same name.
    std::vector<std::string> envText(env);
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        // The "=" is part of each prefix, so only the variable of exactly that name is dropped.
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
            !entry.starts_with("QT_QPA_PLATFORM="))
            envText.emplace_back(entry);
    }
    // These hold pointers into the strings of `args` and `envText`, so they are filled only when
    // both vectors are complete; growing one later could move its strings and leave the pointers
    // dangling.
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    // posix_spawn finds the end of both arrays by a null pointer, as it is given no count.
    argv.push_back(nullptr);
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    Result result;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child before the program starts: its standard output and standard
    // error become the write ends of the two pipes, and it gives up the read ends, which belong to
    // the parent.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t pid = -1;
    // argv[0] is taken as a path, without a search through PATH. Failure comes back as a nonzero
    // return value, and `pid` is then of no use.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write ends: while one is open, read never reports the end of
    // the stream, and the loop below would run until the deadline.
    close(out[1]);
    close(err[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    // Counts the pipes that have not ended yet; 0 after a failed spawn, which skips the loop.
    int open = spawned == 0 ? 2 : 0;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        // Both pipes are watched together, because a child that fills one while the parent waits
        // on the other would block for good. The wait of 100 ms brings the loop back to the
        // deadline check even when the child prints nothing.
        if (poll(fds, 2, 100) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // Any event counts, not only POLLIN: a closed pipe may report just POLLHUP, and the
            // read below then returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                // poll skips a negative descriptor, so an ended pipe no longer wakes the loop. The
                // real descriptor stays in `out` or `err` for the close at the end.
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    if (spawned == 0) {
        // A pipe still open here means that the deadline passed, so the child is ended by force
        // and the wait below can return.
        if (open > 0)
            kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // Follows the shell's convention: exit(2) gives 2, and a child killed with SIGKILL (9)
        // gives 137.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(out[0]);
    close(err[0]);
    return result;
}

const std::string kVersion = TESSARO_PROJECT_VERSION;

TEST(ProgramArgs, HelpAndVersionOfEveryProgram) {
    struct Row {
        std::vector<std::string> args;
        std::string outStart;  // what standard output begins with
    };
    const Row rows[] = {
        {{TESSARO_GUI, "--help"}, "usage: tessaro "},
        {{TESSARO_GUI, "-h"}, "usage: tessaro "},
        {{TESSARO_GUI, "--version"}, "tessaro " + kVersion + "\n"},
        {{TESSARO_CLI, "--help"}, "usage: tessaro-cli COMMAND"},
        {{TESSARO_CLI, "--version"}, "tessaro-cli " + kVersion + "\n"},
        {{TESSARO_CLI, "read", "--help"}, "usage: tessaro-cli read [--port COMn]"},
        {{TESSARO_CLI, "read", "--version"}, "tessaro-cli " + kVersion + "\n"},
        {{TESSARO_CLI, "log", "-h"}, "usage: tessaro-cli log --dt S --tmax S"},
        {{TESSARO_CLI, "log", "--version"}, "tessaro-cli " + kVersion + "\n"},
        {{TESSARO_CLI, "meters", "--help"}, "usage: tessaro-cli meters"},
        {{TESSARO_SIM, "--help"}, "usage: tessaro-sim [--link PATH]"},
        {{TESSARO_SIM, "--version"}, "tessaro-sim " + kVersion + "\n"},
    };
    for (const auto& row : rows) {
        const std::string shown = row.args[0] + " " + row.args.back();
        const Result r = RunProgram(row.args);
        EXPECT_EQ(r.status, 0) << shown << ": " << r.err;
        EXPECT_EQ(r.out.rfind(row.outStart, 0), 0u) << shown << ": " << r.out;
        // A row whose text ends in a newline holds the whole output, as for --version; the help
        // rows give only the beginning.
        if (row.outStart.back() == '\n') {
            EXPECT_EQ(r.out, row.outStart) << shown;
        }
        EXPECT_EQ(r.err, "") << shown;
    }
}

TEST(ProgramArgs, VersionAndHelpNeedNoKordelLibrary) {
    // The programs copied to a folder without libkordel.so: KORDEL is loaded at the first
    // call into it, which neither option makes.
    char dir[] = "/tmp/tessaro-args-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    for (const std::string program : {TESSARO_CLI, TESSARO_GUI}) {
        const auto copy = std::filesystem::path(dir) / std::filesystem::path(program).filename();
        // copy_file carries the permissions over too, so the copy can be executed.
        std::filesystem::copy_file(program, copy);
        for (const char* option : {"--version", "--help"}) {
            const Result r = RunProgram({copy.string(), option});
            // A program that needs a library at its start and does not find it ends before main,
            // with a nonzero status and the loader's message on standard error; both checks would
            // show that.
            EXPECT_EQ(r.status, 0) << copy << " " << option << ": " << r.err;
            EXPECT_EQ(r.err, "") << copy << " " << option;
        }
    }
    std::filesystem::remove_all(dir);
}

// Shared by the rows of all three programs, which have to refuse an unknown meter in the same
// words.
const std::string kNoSuchMeter =
    "--meter takes a meter name (lcd14, fs9922, es519xx-19200, es519xx-2400, ascii-d, "
    "ascii-d-600, ut71x), not 'vc820'";

TEST(ProgramArgs, AUsageErrorIsOneLineAndAPointerToHelp) {
    struct Row {
        std::vector<std::string> args;
        std::string program;  // as the message names it
        std::string error;
    };
    // The name in front tells who refused: "tessaro-cli log" once a command is recognized, plain
    // "tessaro-cli" before that. So --port ahead of `read` is an unknown option, although `read`
    // itself takes it.
    const Row rows[] = {
        {{TESSARO_GUI, "--bogus"}, "tessaro", "unknown option '--bogus'"},
        {{TESSARO_GUI, "file.ini"}, "tessaro", "unexpected argument 'file.ini'"},
        {{TESSARO_GUI, "--port", "COM3"},
         "tessaro",
         "--port takes a port name COM1 or COM2, not 'COM3'"},
        {{TESSARO_CLI}, "tessaro-cli", "a command is missing"},
        {{TESSARO_CLI, "write"}, "tessaro-cli", "unknown command 'write'"},
        {{TESSARO_CLI, "--port", "COM1", "read"}, "tessaro-cli", "unknown option '--port'"},
        {{TESSARO_CLI, "log", "--dt", "1"}, "tessaro-cli log", "--tmax is missing"},
        {{TESSARO_CLI, "log", "--dt", "1", "--tmax", "9", "--crlf=1"},
         "tessaro-cli log",
         "--crlf takes no value"},
        {{TESSARO_SIM, "--display", "12.3"},
         "tessaro-sim",
         "display \"12.3\": four digits of 0-9, _ or L expected"},
        {{TESSARO_SIM, "--period", "10"},
         "tessaro-sim",
         "--period takes a whole number >= 60, not '10'"},
        {{TESSARO_SIM, "--frames", "0"},
         "tessaro-sim",
         "--frames takes a whole number >= 1, not '0'"},
        {{TESSARO_SIM, "--seed", "99999999999"},
         "tessaro-sim",
         "--seed takes a whole number >= 0, not '99999999999'"},
        {{TESSARO_SIM, "--noise"}, "tessaro-sim", "--noise needs a value (N)"},
        {{TESSARO_SIM, "--bogus"}, "tessaro-sim", "unknown option '--bogus'"},
        {{TESSARO_GUI, "--meter", "vc820"}, "tessaro", kNoSuchMeter},
        {{TESSARO_CLI, "log", "--dt", "1", "--tmax", "9", "--meter", "vc820"},
         "tessaro-cli log",
         kNoSuchMeter},
        {{TESSARO_SIM, "--meter", "vc820"}, "tessaro-sim", kNoSuchMeter},
        {{TESSARO_CLI, "meters", "fs9922"}, "tessaro-cli meters", "unexpected argument 'fs9922'"},
        // A display the chosen meter cannot show.
        {{TESSARO_SIM, "--meter", "fs9922", "--display", "1.2345"},
         "tessaro-sim",
         "fs9922 shows four digits: \"1.2345\""},
        {{TESSARO_SIM, "--meter", "ut71x", "--display", "1.2.3"},
         "tessaro-sim",
         "display \"1.2.3\": a number as the meter shows it (-1.234), or OL expected"},
    };
    for (const auto& row : rows) {
        // With this mapping, arguments taken by mistake would lead to a port that cannot be opened
        // and so to status 1, not to the 2 expected here.
        const Result r = RunProgram(row.args, {"KORDEL_COM1=/nonexistent/tty"});
        const std::string shown = row.args[0] + " " + row.args.back();
        EXPECT_EQ(r.status, 2) << shown;
        // The whole text is compared, for example "tessaro-cli log: --tmax is missing", then "Try
        // 'tessaro-cli log --help'.", each with its newline.
        EXPECT_EQ(r.err, row.program + ": " + row.error + "\nTry '" + row.program + " --help'.\n")
            << shown;
        EXPECT_EQ(r.out, "") << shown;
    }
}

TEST(ProgramArgs, MetersListsEveryMeterByTheNameMeterTakes) {
    const Result r = RunProgram({TESSARO_CLI, "meters"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < r.out.size()) {
        const std::size_t end = r.out.find('\n', start);
        // The last line needs its newline as well; without one, `end` would be npos and the
        // arithmetic below meaningless.
        ASSERT_NE(end, std::string::npos) << r.out;
        const std::string line = r.out.substr(start, end - start);
        // Two blanks end the name; single blanks occur inside the description.
        const std::size_t gap = line.find("  ");
        ASSERT_NE(gap, std::string::npos) << line;
        names.push_back(line.substr(0, gap));
        EXPECT_GT(line.find_first_not_of(' ', gap), gap) << line;  // a description follows
        start = end + 1;
    }
    // The order counts too, and it is the one in which kNoSuchMeter lists the names.
    EXPECT_EQ(names, (std::vector<std::string>{"lcd14", "fs9922", "es519xx-19200", "es519xx-2400",
                                               "ascii-d", "ascii-d-600", "ut71x"}));
    // Descriptions start in one column: the longest name has 13 characters and two blanks after
    // it, so ascii-d with its 7 gets 8 blanks.
    EXPECT_NE(r.out.find("ascii-d        14-character ASCII answer to \"D\", 1200 7N2"),
              std::string::npos)
        << r.out;
}

// A FIFO as ports.conf blocks no program: the mapping goes on without it and says so once.
TEST(ProgramArgs, AFifoAsPortsConfIsNamedAndBlocksNothing) {
    char dir[] = "/tmp/tessaro-fifo-conf-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string conf = std::string(dir) + "/kordel/ports.conf";
    ASSERT_EQ(mkdir((std::string(dir) + "/kordel").c_str(), 0700), 0);
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. A program
    // caught in that wait would be killed by RunProgram and show status 137 in place of 0.
    ASSERT_EQ(mkfifo(conf.c_str(), 0600), 0);
    const Result ports =
        RunProgram({TESSARO_CLI, "ports"}, {"XDG_CONFIG_HOME=" + std::string(dir)});
    EXPECT_EQ(ports.status, 0) << ports.err;
    EXPECT_EQ(ports.err.rfind(
                  "tessaro-cli ports: " + conf + " is a FIFO, not a file: it is not read\n", 0),
              0u)
        << ports.err;
    // From the inside out, since rmdir takes only empty folders.
    unlink(conf.c_str());
    rmdir((std::string(dir) + "/kordel").c_str());
    rmdir(dir);
}

TEST(ProgramArgs, GoodArgumentsRun) {
    // The port cannot be opened: the arguments were taken and the command ran.
    const Result read = RunProgram({TESSARO_CLI, "read", "--port", "com1", "--count", "1", "--cook",
                                    "1000", "-0.5", "--tsv", "--meter", "ascii-d-1200"},
                                   {"KORDEL_COM1=/nonexistent/tty"});
    // Status 1 is a failure of the run; refused arguments would give 2. So "com1" in lower case,
    // the negative factor after --cook and the name ascii-d-1200 were all accepted.
    EXPECT_EQ(read.status, 1) << read.err;
    EXPECT_EQ(read.err,
              "Could not open COM port!\nCOM1 (/nonexistent/tty): not found: /nonexistent/tty "
              "does not exist (named by KORDEL_COM1)\n");
    // The decimal comma in "0,5" is accepted, and the -1 after --cook is read as a value, not as
    // an option.
    const Result log = RunProgram({TESSARO_CLI, "log", "--dt", "0,5", "--tmax", "1", "--cook", "2",
                                   "-1", "--comma", "--crlf"},
                                  {"KORDEL_COM1=/nonexistent/tty"});
    EXPECT_EQ(log.status, 1) << log.err;
    EXPECT_EQ(log.err, read.err) << "read and log report a port that does not open alike";
    // A device path for --port is opened as COM1, and the reason names it, not the variable
    // that maps it for the run.
    for (const auto& args : {std::vector<std::string>{TESSARO_CLI, "read", "--count", "1"},
                             {TESSARO_CLI, "log", "--dt", "1", "--tmax", "1"}}) {
        std::vector<std::string> withPath = args;
        // Position 2 is just behind the command; in front of it, --port would be refused as an
        // unknown option.
        withPath.insert(withPath.begin() + 2, {"--port", "/nonexistent/ttyUSB7"});
        const Result r = RunProgram(withPath);
        EXPECT_EQ(r.status, 1) << args[1] << ": " << r.err;
        EXPECT_EQ(r.err,
                  "Could not open COM port!\nCOM1 (/nonexistent/ttyUSB7): not found: "
                  "/nonexistent/ttyUSB7 does not exist\n")
            << args[1];
    }
    // 60 is the smallest period accepted. One frame lets the simulator end by itself, so no signal
    // is needed and the status is its own.
    const Result sim = RunProgram({TESSARO_SIM, "--silent", "--frames", "1", "--period", "60",
                                   "--seed", "7", "--noise", "0", "--cut", "0"});
    EXPECT_EQ(sim.status, 0) << sim.err;
    // The number of the pseudo-terminal changes from run to run, so only the folder is compared.
    EXPECT_EQ(sim.out.rfind("/dev/pts/", 0), 0u) << sim.out;
}

}  // namespace
