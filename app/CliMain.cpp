// tessaro-cli: Tessaro's engine without a window. The first argument names the subcommand.
#include <cstdio>
#include <cstring>

#include "app/Commands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

const Command kCommands[] = {
    {"read", tessaro::RunRead, "print the meter's readings, one line per frame"},
    {"log", tessaro::RunLog, "run one data-logger series, printing each line as it is logged"},
    {"ports", tessaro::RunPorts, "list the serial ports and the COM port that maps to each"},
};

int Usage(FILE* out) {
    std::fprintf(out, "usage: tessaro-cli COMMAND [OPTIONS]   (tessaro-cli COMMAND --help)\n\n");
    for (const auto& c : kCommands)
        std::fprintf(out, "  %-6s %s\n", c.name, c.summary);
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage(stderr);
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
        return Usage(stdout);
    for (const auto& c : kCommands)
        if (std::strcmp(argv[1], c.name) == 0)
            return c.run(argc - 1, argv + 1);
    std::fprintf(stderr, "tessaro-cli: unknown command %s\n\n", argv[1]);
    return Usage(stderr);
}
