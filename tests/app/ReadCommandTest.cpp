// tessaro-cli read end to end: frames go into a pseudo-terminal (from tessaro-sim, or replayed
// from captures of real meters at their own pace), the real libkordel.so reads them, and every
// field of every printed line is checked.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/RawPty.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

using tessaro::testing::Process;

std::vector<std::string> Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {TESSARO_CLI, "read"});
    return args;
}

// tessaro-sim running; its first output line is the slave path.
struct Sim {
    Process process;
    std::string path;
    explicit Sim(std::vector<std::string> args)
        : process(
              [&] {
                  args.insert(args.begin(), TESSARO_SIM);
                  return args;
              }(),
              {}) {
        process.ReadLines(1, std::chrono::seconds(5));
        path = process.stdoutText.substr(0, process.stdoutText.find('\n'));
    }
    ~Sim() {
        kill(process.pid, SIGTERM);
        process.Wait();
    }
};

// tessaro-cli and the library beside it, copied to a new folder under the temporary folder
// that the command `prefix` (which runs a program as another user) can run from; removed
// with the object. `why` says why there is none.
struct ReachableCopy {
    std::filesystem::path dir;
    std::string program;
    std::string why;

    explicit ReachableCopy(const std::vector<std::string>& prefix) {
        namespace fs = std::filesystem;
        std::string pattern = testing::TempDir() + "tessaro-reachable-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            why = "cannot make a folder in " + testing::TempDir();
            return;
        }
        dir = pattern;
        std::error_code error;
        fs::permissions(dir,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec,
                        error);
        const fs::path built = fs::path(TESSARO_CLI).parent_path();
        for (const auto& entry : fs::directory_iterator(built, error)) {
            const std::string name = entry.path().filename().string();
            if (name == "tessaro-cli" || name.rfind("libkordel.so", 0) == 0)
                fs::copy(entry.path(), dir / name, fs::copy_options::copy_symlinks, error);
        }
        program = (dir / "tessaro-cli").string();
        // The reader loads the library, then fails to open a port that is not there.
        std::vector<std::string> probe = prefix;
        probe.insert(probe.end(), {program, "read", "--port", (dir / "none").string()});
        Process run(probe, {});
        run.Wait();
        if (run.stderrText.rfind("Could not open COM port!\n", 0) != 0)
            why = "the other user cannot run tessaro-cli and its library from " + dir.string() +
                  " (set TEST_TMPDIR to a folder every user can reach): " + run.stderrText;
    }
    ~ReachableCopy() {
        std::error_code error;
        std::filesystem::remove_all(dir, error);
    }
};

TEST(ReadCommand, RejectsBadOptionsBeforeTouchingThePort) {
    struct Row {
        std::vector<std::string> args;
        std::string error;
    };
    const Row bad[] = {
        {{"--port", "COM0"}, "--port takes a port name COM1 to COM9, not 'COM0'"},
        {{"--port", "COM10"}, "--port takes a port name COM1 to COM9, not 'COM10'"},
        {{"--port", "LPT1"}, "--port takes a port name COM1 to COM9, not 'LPT1'"},
        {{"--count", "0"}, "--count takes a whole number >= 1, not '0'"},
        {{"--count", "2x"}, "--count takes a whole number >= 1, not '2x'"},
        {{"--count"}, "--count needs a value (N)"},
        {{"--cook", "1"}, "--cook needs 2 values (A B)"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--meter", "vc820"},
         "--meter takes a meter name (lcd14, fs9922, es519xx-19200, es519xx-2400, ascii-d, "
         "ascii-d-600, ut71x), not 'vc820'"},
        {{"--meter"}, "--meter needs a value (NAME)"},
    };
    for (const auto& row : bad) {
        Process run(Cli(row.args), {"KORDEL_COM1=/nonexistent/tty"});
        EXPECT_EQ(run.Wait(), 2) << row.args[0];
        EXPECT_EQ(run.stderrText,
                  "tessaro-cli read: " + row.error + "\nTry 'tessaro-cli read --help'.\n")
            << row.args[0];
        EXPECT_EQ(run.stdoutText, "") << row.args[0];
    }
    Process help(Cli({"--help"}), {});
    EXPECT_EQ(help.Wait(), 0);
    EXPECT_EQ(help.stdoutText.rfind("usage: tessaro-cli read", 0), 0u);

    Process unknown({TESSARO_CLI, "write"}, {});
    EXPECT_EQ(unknown.Wait(), 2);
    EXPECT_NE(unknown.stderrText.find("unknown command 'write'"), std::string::npos);
}

#ifdef TESSARO_HAVE_KORDEL

TEST(ReadCommand, PrintsEveryFieldOfAFixedDisplay) {
    Sim sim({"--display", "-1.234", "--symbols", "m V DC", "--period", "100"});
    ASSERT_FALSE(sim.path.empty());
    std::string port = "KORDEL_COM1=" + sim.path;

    Process tsv(Cli({"--tsv", "--count", "3"}), {port});
    ASSERT_EQ(tsv.Wait(), 0) << tsv.stderrText;
    EXPECT_EQ(tsv.stdoutText,
              "-.001234\t-.001234\t-.001234\n"
              "-.001234\t-.001234\t-.001234\n"
              "-.001234\t-.001234\t-.001234\n");

    Process people(Cli({"--count", "1"}), {port});
    ASSERT_EQ(people.Wait(), 0) << people.stderrText;
    EXPECT_EQ(people.stdoutText, "-.001234 V DC\n");

    Process cooked(Cli({"--tsv", "--count", "1", "--cook", "1000", "0.5"}), {port});
    ASSERT_EQ(cooked.Wait(), 0) << cooked.stderrText;
    EXPECT_EQ(cooked.stdoutText, "-.001234\t-.734\t-.734\n");
}

TEST(ReadCommand, ASilentMeterGivesOneEmptyReadingAndStatus3) {
    Sim sim({"--silent"});
    Process tsv(Cli({"--tsv", "--count", "1", "--port", "COM3"}), {"KORDEL_COM3=" + sim.path});
    ASSERT_EQ(tsv.Wait(), 3) << tsv.stderrText;
    EXPECT_EQ(tsv.stdoutText, "\t 0\t0\n");

    Process people(Cli({"--count", "5", "--cook", "2", "-1"}), {"KORDEL_COM1=" + sim.path});
    ASSERT_EQ(people.Wait(), 3) << people.stderrText;
    EXPECT_EQ(people.stdoutText, "DISCONNECTED\n");
    EXPECT_EQ(people.stderrText, "");
}

TEST(ReadCommand, FindsFramesAmongNoiseAndCutFrames) {
    Sim sim({"--display", "12.34", "--symbols", "k Ohm", "--noise", "2", "--cut", "3", "--period",
             "70"});
    Process tsv(Cli({"--tsv", "--count", "6"}), {"KORDEL_COM1=" + sim.path});
    ASSERT_EQ(tsv.Wait(), 0) << tsv.stderrText;
    ASSERT_EQ(tsv.Lines().size(), 6u) << tsv.stdoutText;
    for (const auto& line : tsv.Lines()) {
        // A frame that noise ran into decodes to something else; a whole one to 12340.
        if (line == " 12340\t 12340\t12340")
            continue;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 2) << line;
    }
    EXPECT_NE(tsv.stdoutText.find(" 12340\t 12340\t12340\n"), std::string::npos);
}

TEST(ReadCommand, StopsCleanlyOnSignals) {
    Sim sim({"--demo", "--period", "100"});
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        Process run(Cli({}), {"KORDEL_COM1=" + sim.path});
        run.ReadLines(2);
        ASSERT_EQ(run.Lines().size(), 2u) << run.stderrText;
        EXPECT_NE(run.Lines()[0].find(" V DC"), std::string::npos) << run.Lines()[0];
        auto sent = Clock::now();
        kill(run.pid, signal);
        EXPECT_EQ(run.Wait(), 0) << "signal " << signal;
        EXPECT_LT(Clock::now() - sent, std::chrono::seconds(2));
    }
    // The port was closed: the next reader opens it.
    Process again(Cli({"--count", "1"}), {"KORDEL_COM1=" + sim.path});
    EXPECT_EQ(again.Wait(), 0) << again.stderrText;
}

// Every way an open fails, through the command line: the message and the library's reason
// on standard error, status 1; a port that no live process holds opens.
TEST(ReadCommand, EveryFailedOpenSaysWhyAndAFreePortOpens) {
    Sim sim({"--display", "-1.234", "--symbols", "m V DC", "--period", "100"});
    ASSERT_FALSE(sim.path.empty());
    const std::string dir = testing::TempDir() + "tessaro-open-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/folder").c_str(), 0755);
    std::ofstream(dir + "/notes.txt") << "not a port\n";

    struct Scene {
        std::string path;
        std::vector<std::string> prefix;  // runs the reader as another user
        std::string program = TESSARO_CLI;
        std::unique_ptr<ReachableCopy> copy;
        std::unique_ptr<Process> holder;
        std::vector<std::string> reason{};  // words of the reason; none: it opens
        std::string skip{};
    };
    struct Row {
        const char* name;
        std::function<void(Scene&)> set;
    };
    auto startHolder = [&](Scene& s) {
        s.holder = std::make_unique<Process>(Cli({"--port", sim.path}), std::vector<std::string>{});
        s.holder->ReadLines(1);
        ASSERT_EQ(s.holder->Lines().size(), 1u) << s.holder->stderrText;
    };
    const Row rows[] = {
        {"missing",
         [&](Scene& s) {
             s.path = dir + "/ttyUSB9";
             s.reason = {"not found: " + s.path + " does not exist"};
         }},
        {"a folder",
         [&](Scene& s) {
             s.path = dir + "/folder";
             s.reason = {"not a serial port: " + s.path + " is a folder"};
         }},
        {"a regular file",
         [&](Scene& s) {
             s.path = dir + "/notes.txt";
             s.reason = {"not a serial port: " + s.path + " is a regular file"};
         }},
        {"no permission, as a user outside the device's group",
         [&](Scene& s) {
             s.path = sim.path;
             const group* dialout = getgrnam("dialout");
             if (geteuid() != 0 || dialout == nullptr || access("/usr/bin/setpriv", X_OK) != 0) {
                 s.skip = "needs root, a dialout group and setpriv to read as user nobody";
                 return;
             }
             s.prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
             // The build may lie where nobody cannot go (a clone in a private home or in a
             // mktemp -d folder): nobody runs a copy of the reader and its library.
             s.copy = std::make_unique<ReachableCopy>(s.prefix);
             if (!s.copy->why.empty()) {
                 s.skip = s.copy->why;
                 return;
             }
             s.program = s.copy->program;
             ASSERT_EQ(chown(s.path.c_str(), 0, dialout->gr_gid), 0);
             ASSERT_EQ(chmod(s.path.c_str(), 0660), 0);
             s.reason = {"permission denied: " + s.path + " belongs to group dialout",
                         "sudo usermod -aG dialout $USER", "log in again"};
         }},
        {"held by a live reader",
         [&](Scene& s) {
             s.path = sim.path;
             startHolder(s);
             s.reason = {"busy: held by pid " + std::to_string(s.holder->pid) + " (tessaro-cli)"};
         }},
        {"held by a reader killed with SIGKILL",
         [&](Scene& s) {
             s.path = sim.path;
             startHolder(s);
             kill(s.holder->pid, SIGKILL);
             EXPECT_EQ(s.holder->Wait(), 128 + SIGKILL);
         }},
        {"after a reader's pipe was closed (| head -1)",
         [&](Scene& s) {
             s.path = sim.path;
             startHolder(s);
             close(s.holder->out);
             s.holder->out = -1;
             EXPECT_EQ(s.holder->Wait(), 0) << "a closed pipe ends the reading as done";
             EXPECT_EQ(s.holder->stderrText, "");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene;
        row.set(scene);
        if (!scene.skip.empty()) {
            std::cout << "[ SKIPPED  ] " << row.name << ": " << scene.skip << "\n";
            continue;
        }
        std::vector<std::string> args = scene.prefix;
        std::vector<std::string> command = Cli({"--port", scene.path, "--count", "1"});
        command[0] = scene.program;
        for (const std::string& word : command)
            args.push_back(word);
        Process run(args, {});
        const int status = run.Wait();
        if (scene.reason.empty()) {
            EXPECT_EQ(status, 0) << run.stderrText;
            EXPECT_EQ(run.stdoutText, "-.001234 V DC\n");
            EXPECT_EQ(run.stderrText, "");
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(run.stdoutText, "");
        const std::string first = "Could not open COM port!\nCOM1 (" + scene.path + "): ";
        EXPECT_EQ(run.stderrText.rfind(first, 0), 0u) << run.stderrText;
        EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 2)
            << run.stderrText;
        for (const std::string& words : scene.reason)
            EXPECT_NE(run.stderrText.find(words), std::string::npos)
                << "\"" << words << "\" in " << run.stderrText;
    }
    std::filesystem::remove_all(dir);
}

// The meter unplugged during the reading and plugged in again under the same link: DISCONNECTED
// lines meanwhile, then the frames again, without a restart; --count counts frame lines only.
TEST(ReadCommand, ReadsOnWhenTheMeterIsPluggedInAgain) {
    const std::string link = testing::TempDir() + "tessaro-unplug-" + std::to_string(getpid());
    Sim sim({"--link", link, "--display", "-1.234", "--symbols", "m V DC", "--period", "100",
             "--unplug-after", "1", "--replug-after", "1.5"});
    ASSERT_FALSE(sim.path.empty());
    Process run(Cli({"--port", link, "--count", "20"}), {});
    EXPECT_EQ(run.Wait(std::chrono::seconds(30)), 0) << run.stderrText;
    EXPECT_EQ(run.stderrText, "");
    const auto lines = run.Lines();
    const auto gap = std::find(lines.begin(), lines.end(), "DISCONNECTED");
    ASSERT_NE(gap, lines.end()) << run.stdoutText;
    EXPECT_GT(gap - lines.begin(), 3) << "frames before the unplug";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "-.001234 V DC"), 20) << run.stdoutText;
    EXPECT_EQ(lines.back(), "-.001234 V DC");
    for (const auto& line : lines)
        EXPECT_TRUE(line == "-.001234 V DC" || line == "DISCONNECTED") << line;
}

TEST(ReadCommand, AnOutputThatCannotBeWrittenSaysSoAndExits1) {
    Sim sim({"--display", "-1.234", "--period", "100"});
    Process full(
        {"/bin/sh", "-c", std::string("exec \"$0\" read --count 3 > /dev/full"), TESSARO_CLI},
        {"KORDEL_COM1=" + sim.path});
    EXPECT_EQ(full.Wait(), 1);
    EXPECT_EQ(full.stderrText,
              "tessaro-cli read: cannot write to standard output: No space left on device\n");
    // The port was closed: the next reader opens it.
    Process again(Cli({"--count", "1"}), {"KORDEL_COM1=" + sim.path});
    EXPECT_EQ(again.Wait(), 0) << again.stderrText;
}

// Captured streams, replayed into a pseudo-terminal at the pace they were recorded with.
struct Replay {
    int master = -1;
    std::string path;
    std::thread writer;
    std::atomic<bool> stop{false};

    explicit Replay(const std::string& file) {
        const auto pty = tessaro::testing::OpenRawPty();
        if (pty.master < 0)
            return;
        master = pty.master;
        path = pty.path;
        std::vector<std::pair<double, int>> bytes;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#' || line[0] == 't')
                continue;
            std::istringstream fields(line);
            std::string t, hex;
            fields >> t >> hex;
            bytes.emplace_back(std::stod(t), std::stoi(hex, nullptr, 16));
        }
        writer = std::thread([this, bytes] {
            // Wait until the reader has the slave open, and a little for it to set the line up.
            for (;;) {
                pollfd p{master, POLLOUT, 0};
                poll(&p, 1, 10);
                if (stop)
                    return;
                if ((p.revents & POLLHUP) == 0)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            auto start = Clock::now();
            double first = bytes.empty() ? 0 : bytes.front().first;
            for (auto [t, value] : bytes) {
                std::this_thread::sleep_until(start +
                                              std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(t - first)));
                if (stop)
                    return;
                auto byte = static_cast<unsigned char>(value);
                if (write(master, &byte, 1) != 1)
                    return;
            }
        });
    }
    ~Replay() {
        stop = true;
        if (writer.joinable())
            writer.join();
        close(master);
    }
};

TEST(ReadCommand, CapturedStreamsOfRealMeters) {
    struct Case {
        const char* file;
        std::vector<std::string> args;
        std::string expected;
        int lines = 0;  // without --count: stopped (SIGTERM) after this many lines
    };
    const Case cases[] = {
        // 04.99 V DC, starting mid-frame.
        {"vc820_linux_5v_nosw.tsv",
         {"--tsv", "--count", "3"},
         "04.99 \t 4.99\t4.99\n04.99 \t 4.99\t4.99\n04.99 \t 4.99\t4.99\n"},
        {"vc820_linux_5v_nosw.tsv", {"--count", "2"}, "4.99 V DC\n4.99 V DC\n"},
        // With the window's label: the meter is on auto range.
        {"vc820_linux_5v_nosw.tsv", {"--count", "1", "--label"}, "4.99 V DC (V DC AUTO)\n"},
        {"vc820_linux_5v_nosw.tsv",
         {"--count", "1", "--label", "--tsv"},
         "04.99 \t 4.99\t4.99\tV DC AUTO\n"},
        // Falling mV DC readings, then the cable is pulled in the middle of a frame: the cut
        // frame (its last bytes damaged, then silence) gives no value, only the empty reading,
        // and the reading goes on (a count would wait for frames).
        {"vc820_linux_remove_from_usb_pin9.tsv",
         {"--tsv"},
         "-.0145\t-.0145\t-.0145\n-.0146\t-.0146\t-.0146\n-.0147\t-.0147\t-.0147\n"
         "\t 0\t0\n\t 0\t0\n",
         5},
        // 0.001 V AC from another meter.
        {"v_and_a_va18b_cable_ir_serial_usb.tsv", {"--count", "2"}, ".001 V AC\n.001 V AC\n"},
    };
    for (const auto& c : cases) {
        Replay replay(std::string(TESSARO_FIXTURES_DIR) + "/streams/" + c.file);
        ASSERT_FALSE(replay.path.empty());
        Process run(Cli(c.args), {"KORDEL_COM1=" + replay.path});
        if (c.lines > 0) {
            run.ReadLines(c.lines);
            kill(run.pid, SIGTERM);
        }
        EXPECT_EQ(run.Wait(), 0) << c.file << ": " << run.stderrText;
        EXPECT_EQ(run.stdoutText.substr(0, c.expected.size()), c.expected) << c.file;
    }
}

// Every meter end to end: tessaro-sim plays it on a pseudo-terminal at its line settings
// (answering the polls of the ascii-d meters), tessaro-cli reads it with the same --meter.
TEST(ReadCommand, EveryMeterThroughTheSimulator) {
    struct Row {
        const char* meter;
        const char* display;
        const char* symbols;
        std::string tsv;    // each of the three lines
        std::string plain;  // the line without --tsv
    };
    const Row rows[] = {
        {"lcd14", "-1.234", "m V DC", "-.001234\t-.001234\t-.001234", "-.001234 V DC"},
        {"fs9922", "-1.234", "m V DC", "-.001234\t-.001234\t-.001234", "-.001234 V DC"},
        {"es519xx-19200", "12.345", "k Ohm AUTO", " 12345\t 12345\t12345", "12345 Ohm"},
        {"es519xx-2400", "00.042", "n F", " 4.2E-11\t 4.2E-11\t4.2E-11", "4.2E-11 F"},
        {"ascii-d", "0.050", "k Hz", " 50\t 50\t50", "50 Hz"},
        {"ascii-d-600", "-01.39", "V DC", "-1.39\t-1.39\t-1.39", "-1.39 V DC"},
        {"ut71x", "0026.4", "degC", " 26.4\t 26.4\t26.4", "26.4 degC"},
        // An overload: a reading the meter sent, without a number (0 as today's meter's L),
        // which the line names as the meter shows it.
        {"ut71x", "OL", "M Ohm AUTO", "OL\t 0\t0", "OL Ohm"},
        {"lcd14", "_0L._", "M Ohm", "OL\t 0\t0", "OL Ohm"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.meter + std::string(" ") + row.display);
        Sim sim({"--meter", row.meter, "--display", row.display, "--symbols", row.symbols,
                 "--period", "100"});
        ASSERT_FALSE(sim.path.empty());
        const std::string port = "KORDEL_COM1=" + sim.path;
        Process tsv(Cli({"--meter", row.meter, "--tsv", "--count", "3"}), {port});
        ASSERT_EQ(tsv.Wait(), 0) << tsv.stderrText;
        EXPECT_EQ(tsv.stdoutText, row.tsv + "\n" + row.tsv + "\n" + row.tsv + "\n");
        EXPECT_EQ(tsv.stderrText, "");
        Process plain(Cli({"--meter", row.meter, "--count", "1"}), {port});
        ASSERT_EQ(plain.Wait(), 0) << plain.stderrText;
        EXPECT_EQ(plain.stdoutText, row.plain + "\n");
    }
}

// A wrong meter choice never shows a value: every pass is DISCONNECTED, and the reason comes
// once on standard error.
TEST(ReadCommand, TheWrongMeterShowsDisconnectedAndTheReason) {
    struct Row {
        const char* sent;
        const char* read;
    };
    for (const Row& row :
         {Row{"fs9922", "lcd14"}, Row{"lcd14", "fs9922"}, Row{"es519xx-19200", "ut71x"},
          Row{"ut71x", "es519xx-2400"}, Row{"fs9922", "ascii-d"}}) {
        SCOPED_TRACE(std::string(row.sent) + " read as " + row.read);
        Sim sim({"--meter", row.sent, "--period", "100"});
        ASSERT_FALSE(sim.path.empty());
        // No frame at all: the one line without a value, then status 3.
        Process tsv(Cli({"--meter", row.read, "--tsv", "--count", "2"}),
                    {"KORDEL_COM1=" + sim.path});
        ASSERT_EQ(tsv.Wait(), 3) << tsv.stderrText;
        EXPECT_EQ(tsv.stdoutText, "\t 0\t0\n");
        EXPECT_EQ(tsv.stderrText, "no valid frame for meter " + std::string(row.read) + "\n");
        if (std::string(row.read) == "lcd14") {
            Process plain(Cli({"--count", "1"}), {"KORDEL_COM1=" + sim.path});
            ASSERT_EQ(plain.Wait(), 3) << plain.stderrText;
            EXPECT_EQ(plain.stdoutText, "DISCONNECTED\n");
        }
    }
}

// Noise after every second frame and every third frame cut short: no line shows anything but
// the meter's value or no value, and the value comes back.
TEST(ReadCommand, AnotherMeterFindsItsFramesAmongNoise) {
    struct Row {
        const char* meter;
        const char* display;
    };
    for (const Row& row :
         {Row{"ut71x", "-1.234"}, Row{"ascii-d", "-1.234"}, Row{"es519xx-19200", "-1.2345"}}) {
        SCOPED_TRACE(row.meter);
        Sim sim({"--meter", row.meter, "--display", row.display, "--symbols", "V DC", "--noise",
                 "2", "--cut", "3", "--period", "100"});
        ASSERT_FALSE(sim.path.empty());
        Process tsv(Cli({"--meter", row.meter, "--tsv", "--count", "6"}),
                    {"KORDEL_COM1=" + sim.path});
        ASSERT_EQ(tsv.Wait(), 0) << tsv.stderrText;
        ASSERT_EQ(tsv.Lines().size(), 6u) << tsv.stdoutText;
        const std::string value = row.display;
        int values = 0;
        for (const auto& line : tsv.Lines()) {
            if (line == value + "\t" + value + "\t" + value)
                ++values;
            else
                EXPECT_EQ(line, "\t 0\t0");
        }
        EXPECT_GE(values, 3) << tsv.stdoutText;
    }
}

// --meter auto tries each meter's line settings and framing in turn: whatever meter the
// simulator plays, only its values are printed, and the meter found is said once. On a
// pseudo-terminal (no rate) the meters that differ only in their rate are alike, so the first of
// the two may be taken.
TEST(ReadCommand, AutoFindsTheMeterAndPrintsOnlyItsValues) {
    struct Row {
        const char* meter;
        const char* display;
        const char* found;  // the meter named on standard error
    };
    for (const Row& row :
         {Row{"lcd14", "-1.234", "lcd14"}, Row{"fs9922", "-1.234", "fs9922"},
          Row{"es519xx-2400", "-1.2345", "es519xx-19200"}, Row{"ascii-d-600", "-1.234", "ascii-d"},
          Row{"ut71x", "-1.234", "ut71x"}}) {
        SCOPED_TRACE(row.meter);
        Sim sim({"--meter", row.meter, "--display", row.display, "--symbols", "V DC", "--period",
                 "100"});
        ASSERT_FALSE(sim.path.empty());
        Process read(Cli({"--meter", "auto", "--count", "3"}), {"KORDEL_COM1=" + sim.path});
        ASSERT_EQ(read.Wait(), 0) << read.stderrText;
        EXPECT_EQ(read.Lines(), std::vector<std::string>(3, row.display + std::string(" V DC")));
        const std::string said = std::string("Meter found on COM1: ") + row.found + " (";
        const auto at = read.stderrText.find(said);
        EXPECT_NE(at, std::string::npos) << read.stderrText;
        EXPECT_EQ(read.stderrText.find("Meter found", at + 1), std::string::npos) << "said once";
    }
}

TEST(ReadCommand, AutoFindsNoMeterOnASilentLine) {
    Sim sim({"--silent"});
    ASSERT_FALSE(sim.path.empty());
    Process read(Cli({"--meter", "auto", "--count", "1"}), {"KORDEL_COM1=" + sim.path});
    EXPECT_EQ(read.Wait(), 3) << read.stderrText;  // no frame came
    EXPECT_EQ(read.Lines(), std::vector<std::string>{"DISCONNECTED"});
    EXPECT_NE(read.stderrText.find("No meter found on COM1"), std::string::npos) << read.stderrText;
}

TEST(ReadCommand, LogFindsTheMeterToo) {
    Sim sim({"--meter", "ut71x", "--display", "0.567", "--symbols", "V DC", "--period", "100"});
    Process log({TESSARO_CLI, "log", "--meter", "auto", "--dt", "0", "--tmax", "6"},
                {"KORDEL_COM1=" + sim.path});
    ASSERT_EQ(log.Wait(), 0) << log.stderrText;
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u) << log.stdoutText;
    for (const auto& line : lines)
        EXPECT_EQ(line.substr(line.find('\t')), "\t .567") << line;
    EXPECT_NE(log.stderrText.find("Meter found on COM1: ut71x"), std::string::npos)
        << log.stderrText;
}

TEST(ReadCommand, LogTakesTheMeterToo) {
    Sim sim({"--meter", "fs9922", "--display", "0.567", "--symbols", "V DC", "--period", "100"});
    Process log({TESSARO_CLI, "log", "--meter", "fs9922", "--dt", "0", "--tmax", "6"},
                {"KORDEL_COM1=" + sim.path});
    ASSERT_EQ(log.Wait(), 0) << log.stderrText;
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u) << log.stdoutText;
    for (const auto& line : lines)
        EXPECT_EQ(line.substr(line.find('\t')), "\t .567") << line;
}

#else

TEST(ReadCommand, NeedsTheKordelLibrary) {
    GTEST_SKIP() << "the kordel library target is not part of this build";
}

#endif

}  // namespace
