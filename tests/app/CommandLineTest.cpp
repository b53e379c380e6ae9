// The one command-line parser (app/CommandLine.h), and the option tables of tessaro-cli's
// subcommands (app/CliOptions.h), in-process.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/CliOptions.h"
#include "tests/support/Capture.h"

namespace tessaro::cli {
namespace {

using testing::ReadAll;

// argv for a program named "prog" with these arguments, and the streams it answers on.
struct Call {
    std::vector<std::string> words;
    std::vector<char*> argv;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();

    explicit Call(std::vector<std::string> args) : words(std::move(args)) {
        words.insert(words.begin(), "prog");
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
    }
    ~Call() {
        std::fclose(out);
        std::fclose(err);
    }
    int argc() const { return static_cast<int>(argv.size()) - 1; }
    Streams streams() const { return {out, err}; }
};

struct Toy {
    bool flag = false;
    int number = 0;
    std::string a, b, need;
    Command command{
        .program = "toy thing",
        .about = "A program for the parser's tests.",
        .options =
            {
                {.name = "need",
                 .values = {"X"},
                 .help = "needed",
                 .take = Text(need),
                 .required = true},
                {.name = "flag", .help = "a switch\nover two lines", .take = Switch(flag)},
                {.name = "number",
                 .values = {"N"},
                 .help = "1 to 9",
                 .take = WholeNumber(number, 1, 9)},
                {.name = "pair", .values = {"A", "B"}, .help = "two", .take = Texts(a, b)},
            },
    };
};

TEST(CommandLine, ParsesGoodAndRefusesBadArguments) {
    struct Row {
        std::vector<std::string> args;
        std::optional<int> status;  // nothing: the program runs
        std::string error;          // the message of a usage error
    };
    const Row rows[] = {
        {{"--need", "x"}, std::nullopt, ""},
        {{"--need=x", "--flag", "--number", "5", "--pair", "-1", "-2"}, std::nullopt, ""},
        {{"--nee", "x", "--fl", "--num=9", "--pair=a", "b"}, std::nullopt, ""},  // abbreviated
        {{"--help"}, 0, ""},
        {{"-h", "--bogus"}, 0, ""},
        {{"--version", "--need"}, 0, ""},
        {{"--number", "3"}, 2, "--need is missing"},
        {{"--need"}, 2, "--need needs a value (X)"},
        {{"--need", "x", "--number", "10"},
         2,
         "--number takes a whole number from 1 to 9, not '10'"},
        {{"--need", "x", "--number", "3x"},
         2,
         "--number takes a whole number from 1 to 9, not '3x'"},
        {{"--need", "x", "--number", ""}, 2, "--number takes a whole number from 1 to 9, not ''"},
        {{"--need", "x", "--pair", "1"}, 2, "--pair needs 2 values (A B)"},
        {{"--need", "x", "--flag=1"}, 2, "--flag takes no value"},
        {{"--need", "x", "--bogus=1"}, 2, "unknown option '--bogus'"},
        {{"--need", "x", "-q"}, 2, "unknown option '-q'"},
        {{"--n", "x"}, 2, "option '--n' is ambiguous (--need, --number)"},
        {{"--need", "x", "stray"}, 2, "unexpected argument 'stray'"},
        {{"--need", "x", "--", "--flag"}, 2, "unexpected argument '--flag'"},
    };
    for (const auto& row : rows) {
        Toy toy;
        Call call(row.args);
        const std::string shown = call.words.size() > 1 ? call.words[1] : "";
        EXPECT_EQ(Parse(toy.command, call.argc(), call.argv.data(), call.streams()), row.status)
            << shown;
        const std::string out = ReadAll(call.out), err = ReadAll(call.err);
        if (row.status == 2) {
            EXPECT_EQ(err, "toy thing: " + row.error + "\nTry 'toy thing --help'.\n") << shown;
            EXPECT_EQ(out, "") << shown;
        } else {
            EXPECT_EQ(err, "") << shown;
            EXPECT_EQ(out.empty(), !row.status.has_value()) << shown;
        }
    }

    Toy toy;
    Call call({"--need=x", "--flag", "--number", "5", "--pair", "-1", "-2"});
    ASSERT_EQ(Parse(toy.command, call.argc(), call.argv.data(), call.streams()), std::nullopt);
    EXPECT_EQ(toy.need, "x");
    EXPECT_TRUE(toy.flag);
    EXPECT_EQ(toy.number, 5);
    EXPECT_EQ(toy.a, "-1");
    EXPECT_EQ(toy.b, "-2");
}

TEST(CommandLine, HelpAndVersionComeFromTheTable) {
    Toy toy;
    EXPECT_EQ(Help(toy.command),
              "usage: toy thing --need X [--flag] [--number N] [--pair A B]\n"
              "\n"
              "A program for the parser's tests.\n"
              "\n"
              "Options:\n"
              "  --need X     needed\n"
              "  --flag       a switch\n"
              "               over two lines\n"
              "  --number N   1 to 9\n"
              "  --pair A B   two\n"
              "  -h, --help   show this help and exit\n"
              "  --version    show the version and exit\n");
    Call call({"--version"});
    EXPECT_EQ(Parse(toy.command, call.argc(), call.argv.data(), call.streams()), 0);
    EXPECT_EQ(ReadAll(call.out), std::string("toy ") + TESSARO_PROJECT_VERSION + "\n");
    EXPECT_STREQ(ProjectVersion(), TESSARO_PROJECT_VERSION);
}

TEST(CommandLine, DispatchesToASubcommand) {
    std::vector<std::string> seen;
    const Command command{
        .program = "prog",
        .subcommands = {{"go", "goes",
                         [&seen](int argc, char** argv) {
                             seen.assign(argv, argv + argc);
                             return 7;
                         }}},
    };
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string error;
    };
    const Row rows[] = {
        {{"go", "--fast", "x"}, 7, ""},
        {{"--help", "go"}, 0, ""},
        {{}, 2, "a command is missing"},
        {{"stop"}, 2, "unknown command 'stop'"},
        {{"--fast", "go"}, 2, "unknown option '--fast'"},
    };
    for (const auto& row : rows) {
        Call call(row.args);
        EXPECT_EQ(Dispatch(command, call.argc(), call.argv.data(), call.streams()), row.status);
        if (!row.error.empty()) {
            EXPECT_EQ(ReadAll(call.err), "prog: " + row.error + "\nTry 'prog --help'.\n");
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"go", "--fast", "x"}));
}

TEST(CliOptions, ReadAndLogTakeTheirOptions) {
    {
        ReadOptions o;
        MeterList meters;
        Call call({"--port", "com3", "--count", "2", "--cook", "1000", "-0.5", "--tsv"});
        ASSERT_EQ(Parse(ReadCommandLine(o, meters), call.argc(), call.argv.data(), call.streams()),
                  std::nullopt);
        EXPECT_EQ(o.port, "COM3");
        EXPECT_EQ(o.count, 2);
        EXPECT_TRUE(o.cook);
        EXPECT_EQ(o.cookA, "1000");
        EXPECT_EQ(o.cookB, "-0.5");
        EXPECT_TRUE(o.tsv);
    }
    // Every form of a number the correction reads.
    for (const auto& [a, b] :
         {std::pair{"+1.5E-3", ".5"}, {"1e308", "1E999"}, {"2D2", " 7 "}, {"-0.", "3"}}) {
        ReadOptions o;
        MeterList meters;
        Call call({"--cook", a, b});
        EXPECT_EQ(Parse(ReadCommandLine(o, meters), call.argc(), call.argv.data(), call.streams()),
                  std::nullopt)
            << a << " " << b << ": " << ReadAll(call.err);
        EXPECT_EQ(o.cookA, a);
    }
    {
        LogOptions o;
        MeterList meters;
        Call call({"--tmax", "10", "--dt", "0,5", "--port", "com3", "--cook", "2", "-1", "--comma",
                   "--crlf"});
        ASSERT_EQ(Parse(LogCommandLine(o, meters), call.argc(), call.argv.data(), call.streams()),
                  std::nullopt);
        EXPECT_EQ(o.dt, "0,5") << "the text as typed: the form reads it";
        EXPECT_EQ(o.tmax, "10");
        EXPECT_EQ(o.port, "COM3");
        EXPECT_TRUE(o.cook);
        EXPECT_EQ(o.cookA, "2");
        EXPECT_EQ(o.cookB, "-1");
        EXPECT_TRUE(o.comma);
        EXPECT_TRUE(o.crlf);
    }
#ifndef _WIN32
    // A value with a "/" is a device path, opened as COM1; one --port with a name or a meter
    // is still the one meter read as before. (Windows names its ports COMn itself: no paths
    // there.)
    for (const auto& [args, port, device, meter] :
         {std::tuple{std::vector<std::string>{"--port", "/dev/serial/by-id/usb-FTDI-if00"}, "COM1",
                     "/dev/serial/by-id/usb-FTDI-if00", "lcd14"},
          {{"--port", "bench=./meter,meter=fs9922"}, "COM1", "./meter", "fs9922"},
          {{"--meter", "fs9922", "--port", "a=com2"}, "COM2", "", "fs9922"}}) {
        ReadOptions r;
        MeterList readMeters;
        Call readCall(args);
        ASSERT_EQ(Parse(ReadCommandLine(r, readMeters), readCall.argc(), readCall.argv.data(),
                        readCall.streams()),
                  std::nullopt);
        SettleMeters(readMeters, r.port, r.device, r.meter, r.cook, r.cookA, r.cookB);
        EXPECT_EQ(r.port, port);
        EXPECT_EQ(r.device, device);
        EXPECT_EQ(r.meter, meter);
        LogOptions l;
        MeterList logMeters;
        std::vector<std::string> logArgs = args;
        logArgs.insert(logArgs.end(), {"--dt", "1", "--tmax", "1"});
        Call logCall(logArgs);
        ASSERT_EQ(Parse(LogCommandLine(l, logMeters), logCall.argc(), logCall.argv.data(),
                        logCall.streams()),
                  std::nullopt);
        SettleMeters(logMeters, l.port, l.device, l.meter, l.cook, l.cookA, l.cookB);
        EXPECT_EQ(l.port, port);
        EXPECT_EQ(l.device, device);
        EXPECT_EQ(l.meter, meter);
    }
#endif
    struct Row {
        std::vector<std::string> args;
        std::string error;
    };
    const Row logRows[] = {
        {{"--dt", "1"}, "--tmax is missing"},
        {{"--tmax", "1"}, "--dt is missing"},
        {{"--dt"}, "--dt needs a value (S)"},
        {{"--dt", "1", "--tmax", "10", "--port", "COM0"},
         "--port takes a port name COM1 to COM9, not 'COM0'"},
        {{"--dt", "1", "--tmax", "10", "--port", "ttyUSB0"},
         "--port takes a port name COM1 to COM9, not 'ttyUSB0'"},
        {{"--dt", "1", "--tmax", "10", "--cook", "2"}, "--cook needs 2 values (A B)"},
        // The correction takes numbers only: a text is no coefficient.
        {{"--dt", "1", "--tmax", "10", "--cook", "abc", "0"},
         "--cook takes two numbers A B, not 'abc'"},
        {{"--dt", "1", "--tmax", "10", "--cook", "2", "0,5"},
         "--cook takes two numbers A B, not '0,5'"},
        {{"--dt", "1", "--tmax", "10", "--cook", "1e", "0"},
         "--cook takes two numbers A B, not '1e'"},
        {{"--dt", "1", "--tmax", "10", "--cook", "", "0"}, "--cook takes two numbers A B, not ''"},
        {{"--dt", "1", "--tmax", "10", "--cook", "-", "0"},
         "--cook takes two numbers A B, not '-'"},
        {{"--dt", "1", "--tmax", "10", "--verbose"}, "unknown option '--verbose'"},
    };
    for (const auto& row : logRows) {
        LogOptions o;
        MeterList meters;
        Call call(row.args);
        EXPECT_EQ(Parse(LogCommandLine(o, meters), call.argc(), call.argv.data(), call.streams()),
                  2);
        EXPECT_EQ(ReadAll(call.err),
                  "tessaro-cli log: " + row.error + "\nTry 'tessaro-cli log --help'.\n");
    }
}

}  // namespace
}  // namespace tessaro::cli
