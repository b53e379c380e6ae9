// tessaro-cli meters: the meters this program reads, one a line, by the name --meter takes.
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/CommandLine.h"
#include "app/Commands.h"
#include "reader/protocols/Registry.h"

namespace tessaro {

int RunMeters(int argc, char** argv) {
    const cli::Command command{
        .program = "tessaro-cli meters",
        .about =
            "Lists the meters this program reads, one a line: the name that --meter takes "
            "(in tessaro-cli read and log, tessaro and tessaro-sim), then what it is.",
        .notes = "The first, " + std::string(protocols::kDefaultMeter) +
                 ", is today's meter and the default.",
    };
    if (auto status = cli::Parse(command, argc, argv))
        return *status;
    std::size_t width = 0;
    for (const auto& meter : protocols::Meters())
        width = std::max(width, meter.name.size());
    for (const auto& meter : protocols::Meters()) {
        std::printf("%-*.*s  %.*s\n", static_cast<int>(width), static_cast<int>(meter.name.size()),
                    meter.name.data(), static_cast<int>(meter.description.size()),
                    meter.description.data());
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace tessaro
