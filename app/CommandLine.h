// The command line of every program (tessaro, tessaro-cli and its subcommands, tessaro-sim):
// a table of options, read by getopt_long, with the --help text made from the table, --help
// and --version answered, and one form for every usage error:
//
//   tessaro-cli read: --count takes a whole number >= 1, not '0'
//   Try 'tessaro-cli read --help'.
//
// on standard error, exit status 2. Options are GNU style: --name VALUE or --name=VALUE, a
// unique abbreviation of the name, -h for --help, "--" ends the options. Options come before
// any other argument; a value may begin with "-" (--cook 2 -1).
//
// A program describes itself once:
//
//   ReadOptions o;
//   const cli::Command read{
//       .program = "tessaro-cli read",
//       .about = "Reads the multimeter ...",
//       .options = {
//           {.name = "count", .values = {"N"}, .help = "stop after N readings",
//            .take = cli::WholeNumber(o.count, 1)},
//           {.name = "tsv", .help = "tab-separated fields", .take = cli::Switch(o.tsv)},
//       }};
//   if (auto status = cli::Parse(read, argc, argv))
//       return *status;  // --help, --version (0) or a usage error (2)
//   ... run with o ...
#pragma once

#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tessaro::cli {

// What an option does with its values (as many as it names). Returns the empty text when they
// are good, else what is wrong, worded to follow the option's name: "takes a whole number
// >= 1, not '0'" is reported as "--count takes a whole number >= 1, not '0'".
using Take = std::function<std::string(const std::vector<std::string>& values)>;

struct Option {
    std::string name{};  // "count" is given as --count
    std::vector<std::string>
        values{};        // the names of its values: none (a switch), {"N"}, {"A", "B"}
    std::string help{};  // its text in --help; "\n" begins another line
    Take take{};
    bool required = false;  // the program does not run without it ("--dt is missing")
};

// A subcommand of a program such as tessaro-cli: `run` gets the arguments from the
// subcommand's name on (argv[0] is the name) and returns the exit status.
struct Subcommand {
    std::string name{};
    std::string summary{};  // its line in the program's --help
    std::function<int(int argc, char** argv)> run{};
};

struct Command {
    std::string program{};  // as messages name it: "tessaro-sim", "tessaro-cli read"
    std::string about{};    // what it does: the --help text between the usage line and the options
    std::vector<Option> options{};          // --help and --version come on top
    std::vector<Subcommand> subcommands{};  // for Dispatch
    std::string notes{};                    // the --help text after the options
};

// Where the answers go; the programs use the standard streams, tests their own.
struct Streams {
    std::FILE* out = stdout;  // --help, --version
    std::FILE* err = stderr;  // usage errors
};

// Reads argv[1] to argv[argc - 1] against the command's options, giving each option's values
// to its Take. Returns nothing when the program is to run; otherwise the exit status after
// --help or --version (0, printed on out) or a usage error (2, printed on err): an unknown
// option, a missing value, a value its Take refuses, a required option not given, or an
// argument that is no option.
std::optional<int> Parse(const Command& command, int argc, char** argv, Streams streams = {});

// For a program with subcommands: reads the options before the first other argument, which
// names the subcommand, and returns what the subcommand's run returns (or, as Parse does, the
// status of --help, --version or a usage error: no subcommand, or one the command lacks).
int Dispatch(const Command& command, int argc, char** argv, Streams streams = {});

// A usage error found after Parse (values that are wrong only together, a value another part
// refuses): prints it in the form above and returns 2.
int UsageError(const Command& command, const std::string& message, std::FILE* err = stderr);

// The --help text.
std::string Help(const Command& command);
// "tessaro-cli 1.0.0": the first word of the program's name and the project's version.
std::string VersionLine(const Command& command);
// The project's version (CMakeLists.txt's project(VERSION)): "1.0.0".
const char* ProjectVersion();

// Takes for the common kinds of option.
Take Switch(bool& on);                                // a switch: sets `on`
Take Text(std::string& into);                         // one value, as given
Take Texts(std::string& first, std::string& second);  // two values, as given
// Reads a whole decimal number from minimum to maximum into `value`; returns the empty text,
// else what is wrong ("takes a whole number >= 1, not '2x'").
std::string ReadWholeNumber(const std::string& text, long long minimum, long long maximum,
                            long long& value);

// A whole decimal number from minimum to maximum (by default the largest the type holds).
template <typename T>
constexpr long long LargestOf() {
    constexpr auto largest = std::numeric_limits<T>::max();
    constexpr auto limit = std::numeric_limits<long long>::max();
    return static_cast<unsigned long long>(largest) > static_cast<unsigned long long>(limit)
               ? limit
               : static_cast<long long>(largest);
}
template <typename T>
Take WholeNumber(T& into, long long minimum, long long maximum = LargestOf<T>()) {
    return [&into, minimum, maximum](const std::vector<std::string>& values) {
        long long value = 0;
        std::string why = ReadWholeNumber(values.at(0), minimum, maximum, value);
        if (why.empty())
            into = static_cast<T>(value);
        return why;
    };
}

}  // namespace tessaro::cli
