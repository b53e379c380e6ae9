// tessaro-cli read and log with several meters in one process, end to end against tessaro-sim
// --count: each meter's own reading loop on a thread of its own, the real libkordel.so under
// them. These run under ThreadSanitizer too (the tsan preset).
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace {

using tessaro::testing::Process;

std::vector<std::string> Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {TESSARO_CLI, "read"});
    return args;
}

// tessaro-sim running, until the object goes.
struct Sim {
    Process process;
    explicit Sim(std::vector<std::string> args)
        : process(
              [&] {
                  args.insert(args.begin(), TESSARO_SIM);
                  return args;
              }(),
              {}) {
        process.ReadLines(1, std::chrono::seconds(5));
    }
    ~Sim() {
        kill(process.pid, SIGTERM);
        process.Wait();
    }
};

// Several meters in one process, against tessaro-sim --count: a folder of links to simulated
// meters, removed with the object.
struct Bench {
    std::string dir;
    std::vector<std::unique_ptr<Sim>> sims;
    Bench() {
        std::string pattern = testing::TempDir() + "tessaro-bench-XXXXXX";
        dir = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    // Starts a simulator of `count` meters linked as DIR/<group>1 ... (meter k shows k).
    void Start(const std::string& group, int count, std::vector<std::string> args) {
        args.insert(args.begin(),
                    {"--count", std::to_string(count), "--link-dir", dir + "/" + group});
        sims.push_back(std::make_unique<Sim>(args));
    }
    std::string Link(const std::string& group, int k) const {
        return dir + "/" + group + "/meter" + std::to_string(k);
    }
    ~Bench() {
        sims.clear();
        std::filesystem::remove_all(dir);
    }
};

// Each line's first field (up to ": " or a TAB) and the rest, by meter.
std::map<std::string, std::vector<std::string>> ByMeter(const std::vector<std::string>& lines,
                                                        const std::string& separator) {
    std::map<std::string, std::vector<std::string>> meters;
    for (const auto& line : lines) {
        const auto at = line.find(separator);
        meters[at == std::string::npos ? "" : line.substr(0, at)].push_back(
            at == std::string::npos ? line : line.substr(at + separator.size()));
    }
    return meters;
}

// Meters that send different values at different rates: every line is printed under the name
// of the meter that sent it, each meter stops after its own count, plain and TSV alike.
TEST(ReadSeveralMeters, EveryValueUnderItsOwnName) {
    Bench bench;
    bench.Start("fast", 3, {"--period", "70"});
    bench.Start("slow", 1, {"--period", "230", "--display", "-7.777", "--symbols", "m V DC"});
    struct Row {
        std::vector<std::string> format;
        std::string separator;
        std::map<std::string, std::string> expected;  // the rest of each meter's lines
    };
    const Row rows[] = {
        {{},
         ": ",
         {{"one", "1 V DC"}, {"two", "2 V DC"}, {"three", "3 V DC"}, {"slow", "-.007777 V DC"}}},
        {{"--tsv"},
         "\t",
         {{"one", "1.000 \t 1\t1"},
          {"two", "2.000 \t 2\t2"},
          {"three", "3.000 \t 3\t3"},
          {"slow", "-.007777\t-.007777\t-.007777"}}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = {"--count", "6",
                                         "--port",  "one=" + bench.Link("fast", 1),
                                         "--port",  "two=" + bench.Link("fast", 2),
                                         "--port",  "three=" + bench.Link("fast", 3),
                                         "--port",  "slow=" + bench.Link("slow", 1)};
        args.insert(args.end(), row.format.begin(), row.format.end());
        Process read(Cli(args), {});
        EXPECT_EQ(read.Wait(), 0) << read.stderrText;
        const auto meters = ByMeter(read.Lines(), row.separator);
        ASSERT_EQ(meters.size(), row.expected.size()) << read.stdoutText;
        for (const auto& [name, rest] : row.expected) {
            ASSERT_EQ(meters.count(name), 1u) << name << "\n" << read.stdoutText;
            EXPECT_EQ(meters.at(name), std::vector<std::string>(6, rest)) << name;
        }
    }
}

// One meter unplugged and plugged in again: DISCONNECTED for it alone, while the others go on;
// then it reads on by itself.
TEST(ReadSeveralMeters, AnUnpluggedMeterIsDisconnectedAloneAndComesBack) {
    Bench bench;
    bench.Start("m", 3,
                {"--period", "100", "--unplug-after", "0.8", "--replug-after", "1.5",
                 "--unplug-meter", "2"});
    Process read(Cli({"--count", "35", "--port", "a=" + bench.Link("m", 1), "--port",
                      "b=" + bench.Link("m", 2), "--port", "c=" + bench.Link("m", 3)}),
                 {});
    EXPECT_EQ(read.Wait(std::chrono::seconds(30)), 0) << read.stderrText;
    const auto meters = ByMeter(read.Lines(), ": ");
    for (const auto& [name, value] : {std::pair{"a", "1 V DC"}, {"c", "3 V DC"}})
        EXPECT_EQ(meters.at(name), std::vector<std::string>(35, value)) << name;
    const auto& b = meters.at("b");
    const auto gone = std::find(b.begin(), b.end(), "DISCONNECTED");
    ASSERT_NE(gone, b.end()) << read.stdoutText;
    EXPECT_TRUE(std::all_of(b.begin(), gone, [](const auto& l) { return l == "2 V DC"; }));
    const auto back = std::find(gone, b.end(), "2 V DC");
    ASSERT_NE(back, b.end()) << "meter b reads on once it is back";
    EXPECT_EQ(std::count(b.begin(), b.end(), "2 V DC"), 35);
}

// A port that does not open among several is said with its reason and the others read on
// (status 1 at the end); when none opens the command ends at once; a bad --port opens nothing.
TEST(ReadSeveralMeters, PortsThatDoNotOpenAndBadPorts) {
    Bench bench;
    bench.Start("m", 1, {"--period", "80"});
    Process some(Cli({"--count", "3", "--port", "a=" + bench.Link("m", 1), "--port",
                      "gone=/nonexistent/ttyUSB9"}),
                 {});
    EXPECT_EQ(some.Wait(), 1);
    EXPECT_EQ(some.Lines(), std::vector<std::string>(3, "a: 1 V DC"));
    EXPECT_NE(some.stderrText.find("gone: Could not open COM port!\ngone: COM2 "
                                   "(/nonexistent/ttyUSB9): not found"),
              std::string::npos)
        << some.stderrText;

    Process none(Cli({"--port", "x=/nonexistent/a", "--port", "y=/nonexistent/b"}), {});
    EXPECT_EQ(none.Wait(std::chrono::seconds(10)), 1) << "no port opens: it ends at once";
    EXPECT_EQ(none.stdoutText, "");

    Process bad(Cli({"--port", "a=" + bench.Link("m", 1), "--port", "b=COM0"}), {});
    EXPECT_EQ(bad.Wait(), 2);
    EXPECT_EQ(bad.stdoutText, "");
    EXPECT_EQ(bad.stderrText,
              "tessaro-cli read: --port takes a port name COM1 to COM9, not 'COM0'\n"
              "Try 'tessaro-cli read --help'.\n");
}

// A --meters file: the meters with their own meter and correction, read as --port reads them.
TEST(ReadSeveralMeters, AMetersFileGivesNamesAndCorrections) {
    Bench bench;
    bench.Start("m", 2, {"--period", "80"});
    const std::string file = bench.dir + "/lab.ini";
    std::ofstream(file) << "# two benches\n"
                           "volts=" +
                               bench.Link("m", 1) +
                               ",b=0.5\n"
                               "[amps]\n"
                               "port = " +
                               bench.Link("m", 2) +
                               "\n"
                               "a = 1000\n";
    Process read(Cli({"--count", "2", "--tsv", "--meters", file}), {});
    EXPECT_EQ(read.Wait(), 0) << read.stderrText;
    const auto meters = ByMeter(read.Lines(), "\t");
    EXPECT_EQ(meters.at("volts"), std::vector<std::string>(2, "1.000 \t 1.5\t1.5"));
    EXPECT_EQ(meters.at("amps"), std::vector<std::string>(2, "2.000 \t 2000\t2000"));

    std::ofstream(file) << "[a]\nport = COM1\nspeed = 9600\n";
    Process bad(Cli({"--meters", file}), {});
    EXPECT_EQ(bad.Wait(), 2);
    EXPECT_EQ(bad.stderrText.rfind("tessaro-cli read: --meters " + file +
                                       ":3: unknown key 'speed' (name, port, meter, a, b)\n",
                                   0),
              0u)
        << bad.stderrText;
}

// log with three meters: one sample of each at every tick, three journals with the same tick
// times, each with its meter's values.
TEST(ReadSeveralMeters, LogWritesAJournalPerMeterOnTheSameTicks) {
    Bench bench;
    bench.Start("m", 3, {"--period", "70"});
    const std::string journals = bench.dir + "/journals";
    Process log({TESSARO_CLI, "log", "--dt", "0.3", "--tmax", "1.5", "--csv", journals, "--port",
                 "a=" + bench.Link("m", 1), "--port", "b=" + bench.Link("m", 2), "--port",
                 "c=" + bench.Link("m", 3)},
                {});
    EXPECT_EQ(log.Wait(), 0) << log.stderrText;
    const auto lines = ByMeter(log.Lines(), "\t");
    std::map<std::string, std::vector<std::string>> times;  // t of each journal line
    for (const auto& entry : std::filesystem::directory_iterator(journals)) {
        const std::string file = entry.path().filename().string();
        const std::string name = file.substr(file.rfind('_') + 1, 1);
        std::ifstream in(entry.path());
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "time,t,value,raw,unit,status\r");
        const std::string value = name == "a" ? "1" : name == "b" ? "2" : "3";
        while (std::getline(in, line)) {
            std::vector<std::string> fields;
            std::stringstream split(line);
            for (std::string f; std::getline(split, f, ',');)
                fields.push_back(f);
            if (fields.size() == 6 && fields[5] == "complete\r")
                break;
            ASSERT_EQ(fields.size(), 6u) << line;
            EXPECT_EQ(fields[2], value) << name << ": " << line;
            EXPECT_EQ(fields[5], "ok\r") << line;
            times[name].push_back(fields[1]);
        }
        EXPECT_EQ(lines.at(name).size(), 5u) << name;
    }
    ASSERT_EQ(times.size(), 3u) << "one journal per meter";
    EXPECT_EQ(times["a"].size(), 5u);
    EXPECT_EQ(times["a"], times["b"]);
    EXPECT_EQ(times["a"], times["c"]);
    EXPECT_NE(log.stderrText.find("c: i = 5\n"), std::string::npos) << log.stderrText;
}

// log with a port that does not open: the others log on, their journals complete, status 1;
// a sample per frame has no common tick, so --dt must be above 0.
TEST(ReadSeveralMeters, LogWithAPortThatDoesNotOpenAndWithoutATick) {
    Bench bench;
    bench.Start("m", 1, {"--period", "70"});
    const std::string journals = bench.dir + "/journals";
    Process log({TESSARO_CLI, "log", "--dt", "0.2", "--tmax", "0.6", "--csv", journals, "--port",
                 "a=" + bench.Link("m", 1), "--port", "gone=/nonexistent/ttyUSB9"},
                {});
    EXPECT_EQ(log.Wait(), 1) << log.stderrText;
    EXPECT_EQ(log.Lines().size(), 3u) << log.stdoutText;
    EXPECT_NE(log.stderrText.find("gone: Could not open COM port!"), std::string::npos);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(journals))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].string().substr(files[0].string().size() - 6), "_a.csv");
    std::ifstream in(files[0]);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(",,,,,complete\r\n"), std::string::npos) << text;

    Process everyFrame({TESSARO_CLI, "log", "--dt", "0", "--tmax", "1", "--port",
                        "a=" + bench.Link("m", 1), "--port", "b=COM2"},
                       {});
    EXPECT_EQ(everyFrame.Wait(), 2);
    EXPECT_NE(
        everyFrame.stderrText.find("with several meters --dt takes a number of seconds above 0"),
        std::string::npos)
        << everyFrame.stderrText;
}

}  // namespace
