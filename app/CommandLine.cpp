#include "app/CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "app/Version.h"  // generated from CMakeLists.txt's project(VERSION)

namespace tessaro::cli {
namespace {

// getopt_long's codes: -h is 'h'; the table's options and --version lie above every character.
constexpr int kFirstOption = 256;
constexpr int kVersion = 255;
constexpr std::size_t kHelpWidth = 79;

std::string Dashed(const Option& option) {
    return "--" + option.name;
}

std::string Synopsis(const Option& option) {
    std::string text = Dashed(option);
    for (const auto& value : option.values)
        text += " " + value;
    return text;
}

std::string MissingValues(const Option& option) {
    std::string names;
    for (const auto& value : option.values)
        names += (names.empty() ? "" : " ") + value;
    const std::size_t count = option.values.size();
    return Dashed(option) + " needs " +
           (count == 1 ? std::string("a value") : std::to_string(count) + " values") + " (" +
           names + ")";
}

// The names of the options that `given` ("--co") abbreviates, blank-separated.
std::string Candidates(const Command& command, std::string_view given) {
    std::string names;
    if (given.substr(0, 2) != "--")
        return names;
    given.remove_prefix(2);
    given = given.substr(0, given.find('='));
    std::vector<std::string> all{"help", "version"};
    for (const auto& option : command.options)
        all.push_back(option.name);
    for (const auto& name : all)
        if (!given.empty() && name.compare(0, given.size(), given) == 0)
            names += (names.empty() ? "--" : ", --") + name;
    return names;
}

int Fail(const Command& command, const std::string& message, const Streams& streams) {
    return UsageError(command, message, streams.err);
}

// Reads the options. Returns the exit status when the program is not to run; else nothing,
// with `next` at the first argument that is no option.
std::optional<int> ReadOptions(const Command& command, int argc, char** argv,
                               const Streams& streams, int& next) {
    std::vector<option> table;
    for (std::size_t i = 0; i < command.options.size(); ++i) {
        const Option& o = command.options[i];
        table.push_back({o.name.c_str(), o.values.empty() ? no_argument : required_argument,
                         nullptr, kFirstOption + static_cast<int>(i)});
    }
    table.push_back({"help", no_argument, nullptr, 'h'});
    table.push_back({"version", no_argument, nullptr, kVersion});
    table.push_back({nullptr, 0, nullptr, 0});

    std::vector<bool> given(command.options.size(), false);
    // "+": stop at the first argument that is no option (no reordering, so that an option's
    // second value can be taken from argv); ":": report a missing value as ':'.
    opterr = 0;
    optind = 0;  // glibc: start afresh, also after an earlier scan
    for (;;) {
        const int code = getopt_long(argc, argv, "+:h", table.data(), nullptr);
        if (code == -1)
            break;
        if (code == 'h') {
            std::fputs(Help(command).c_str(), streams.out);
            return 0;
        }
        if (code == kVersion) {
            std::fputs((VersionLine(command) + "\n").c_str(), streams.out);
            return 0;
        }
        // ':' is a missing value; mingw-w64's getopt_long also gives it for a value given to
        // an option that takes none (glibc gives '?'), which the branch below reports.
        if (code == ':' && optopt >= kFirstOption &&
            !command.options[optopt - kFirstOption].values.empty())
            return Fail(command, MissingValues(command.options[optopt - kFirstOption]), streams);
        if (code == '?' || code == ':') {
            if (optopt >= kFirstOption)
                return Fail(command,
                            Dashed(command.options[optopt - kFirstOption]) + " takes no value",
                            streams);
            if (optopt == 'h' || optopt == kVersion)
                return Fail(command,
                            std::string(optopt == 'h' ? "--help" : "--version") + " takes no value",
                            streams);
            if (optopt != 0)
                return Fail(command,
                            std::string("unknown option '-") + static_cast<char>(optopt) + "'",
                            streams);
            const std::string given = argv[optind - 1];
            const std::string candidates = Candidates(command, given);
            const std::string shown = given.substr(0, given.find('='));
            if (candidates.find(',') != std::string::npos)
                return Fail(command, "option '" + shown + "' is ambiguous (" + candidates + ")",
                            streams);
            return Fail(command, "unknown option '" + shown + "'", streams);
        }

        const std::size_t index = static_cast<std::size_t>(code - kFirstOption);
        const Option& o = command.options[index];
        std::vector<std::string> values;
        if (!o.values.empty())
            values.emplace_back(optarg);
        while (values.size() < o.values.size()) {
            if (optind >= argc)
                return Fail(command, MissingValues(o), streams);
            values.emplace_back(argv[optind++]);
        }
        if (o.take) {
            const std::string why = o.take(values);
            if (!why.empty())
                return Fail(command, Dashed(o) + " " + why, streams);
        }
        given[index] = true;
    }
    for (std::size_t i = 0; i < command.options.size(); ++i)
        if (command.options[i].required && !given[i])
            return Fail(command, Dashed(command.options[i]) + " is missing", streams);
    next = optind;
    return std::nullopt;
}

// Appends `words` to `text` at `column`, breaking before a word that would pass kHelpWidth.
void AppendWrapped(std::string& text, const std::vector<std::string>& words, std::size_t column) {
    std::size_t lineStart = text.rfind('\n') + 1;
    for (const auto& word : words) {
        if (text.size() - lineStart + 1 + word.size() > kHelpWidth &&
            text.size() - lineStart > column) {
            text += '\n';
            text.append(column, ' ');
            lineStart = text.size() - column;
        } else {
            text += ' ';
        }
        text += word;
    }
}

}  // namespace

std::optional<int> Parse(const Command& command, int argc, char** argv, Streams streams) {
    int next = argc;
    if (auto status = ReadOptions(command, argc, argv, streams, next))
        return status;
    if (next < argc)
        return Fail(command, std::string("unexpected argument '") + argv[next] + "'", streams);
    return std::nullopt;
}

int Dispatch(const Command& command, int argc, char** argv, Streams streams) {
    int next = argc;
    if (auto status = ReadOptions(command, argc, argv, streams, next))
        return *status;
    if (next >= argc)
        return Fail(command, "a command is missing", streams);
    for (const auto& sub : command.subcommands)
        if (sub.name == argv[next])
            return sub.run(argc - next, argv + next);
    return Fail(command, std::string("unknown command '") + argv[next] + "'", streams);
}

int UsageError(const Command& command, const std::string& message, std::FILE* err) {
    std::fprintf(err, "%s: %s\nTry '%s --help'.\n", command.program.c_str(), message.c_str(),
                 command.program.c_str());
    return 2;
}

std::string Help(const Command& command) {
    std::string text = "usage: " + command.program;
    std::vector<std::string> synopsis;
    for (const auto& o : command.options) {
        if (o.required) {
            synopsis.push_back(Synopsis(o));
            continue;
        }
        std::string optional = "[";
        optional += Synopsis(o);
        optional += ']';
        synopsis.push_back(std::move(optional));
    }
    if (!command.subcommands.empty()) {
        synopsis.emplace_back("COMMAND");
        synopsis.emplace_back("[OPTIONS]");
    } else if (synopsis.empty()) {
        synopsis.emplace_back("[--help | --version]");
    }
    AppendWrapped(text, synopsis, text.size() + 1);
    text += "\n";
    if (!command.about.empty())
        text += "\n" + command.about + (command.about.back() == '\n' ? "" : "\n");

    if (!command.subcommands.empty()) {
        text += "\nCommands:\n";
        std::size_t width = 0;
        for (const auto& sub : command.subcommands)
            width = std::max(width, sub.name.size());
        for (const auto& sub : command.subcommands)
            text += "  " + sub.name + std::string(width - sub.name.size() + 3, ' ') + sub.summary +
                    "\n";
        text += "Each command has its own options: " + command.program + " COMMAND --help\n";
    }

    struct Row {
        std::string synopsis, help;
    };
    std::vector<Row> rows;
    for (const auto& o : command.options)
        rows.push_back({Synopsis(o), o.help});
    rows.push_back({"-h, --help", "show this help and exit"});
    rows.push_back({"--version", "show the version and exit"});
    std::size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.synopsis.size());
    const std::size_t column = 2 + width + 3;
    text += "\nOptions:\n";
    for (const auto& row : rows) {
        std::string line = "  " + row.synopsis + std::string(column - 2 - row.synopsis.size(), ' ');
        std::string help = row.help;
        for (std::size_t at; (at = help.find('\n')) != std::string::npos;) {
            line += help.substr(0, at) + "\n" + std::string(column, ' ');
            help.erase(0, at + 1);
        }
        text += line + help + "\n";
    }
    if (!command.notes.empty())
        text += "\n" + command.notes + (command.notes.back() == '\n' ? "" : "\n");
    return text;
}

std::string VersionLine(const Command& command) {
    return command.program.substr(0, command.program.find(' ')) + " " + ProjectVersion();
}

const char* ProjectVersion() {
    return TESSARO_VERSION;
}

Take Switch(bool& on) {
    return [&on](const std::vector<std::string>&) {
        on = true;
        return std::string();
    };
}

Take Text(std::string& into) {
    return [&into](const std::vector<std::string>& values) {
        into = values.at(0);
        return std::string();
    };
}

Take Texts(std::string& first, std::string& second) {
    return [&first, &second](const std::vector<std::string>& values) {
        first = values.at(0);
        second = values.at(1);
        return std::string();
    };
}

std::string ReadWholeNumber(const std::string& text, long long minimum, long long maximum,
                            long long& value) {
    char* end = nullptr;
    errno = 0;
    const long long read = std::strtoll(text.c_str(), &end, 10);
    if (errno == 0 && end != text.c_str() && *end == '\0' && read >= minimum && read <= maximum) {
        value = read;
        return {};
    }
    const std::string range = maximum >= 2147483647 ? ">= " + std::to_string(minimum)
                                                    : "from " + std::to_string(minimum) + " to " +
                                                          std::to_string(maximum);
    return "takes a whole number " + range + ", not '" + text + "'";
}

}  // namespace tessaro::cli
