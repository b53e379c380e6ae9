// tessaro-cli read: the window's live loop on the console (app/ReadMeter.h).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/Commands.h"
#include "app/KordelLibrary.h"
#include "app/ReadMeter.h"
#include "app/StopSignals.h"
#include "form/LogSeries.h"

namespace tessaro {
namespace {

constexpr const char* kReadUsage =
    "usage: tessaro-cli read [--port COMn] [--count N] [--cook A B] [--tsv]\n"
    "\n"
    "Reads the multimeter on COMn (default COM1, opened as \"COMn:2400,N,8,1\") and prints\n"
    "one line per frame, until N lines are printed or SIGINT/SIGTERM arrives.\n"
    "  --port COMn   the port, COM1 to COM9 (see KORDEL_COMn for the device it names)\n"
    "  --count N     stop after N readings (N >= 1); without it, read until stopped\n"
    "  --cook A B    correct every value by y = A*x + B, as the \"Cook\" check box does\n"
    "  --tsv         print reading, corrected value and display text, tab-separated\n"
    "Without --tsv a line is the display text with the lit unit and AC/DC annunciators\n"
    "(\"-.001234 V DC\"), or DISCONNECTED when no frame came.\n";

int UsageError(const char* message) {
    std::fprintf(stderr, "tessaro-cli read: %s\n\n%s", message, kReadUsage);
    return 2;
}

bool ParseCount(const char* text, long& count) {
    char* end = nullptr;
    errno = 0;
    count = std::strtol(text, &end, 10);  // integers only: no decimal separator involved
    return errno == 0 && end != text && *end == '\0' && count >= 1;
}

}  // namespace

int RunRead(int argc, char** argv) {
    ReadOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kReadUsage, stdout);
            return 0;
        } else if (arg == "--port" && i + 1 < argc) {
            options.port = argv[++i];
            if (!IsPortName(options.port))
                return UsageError("--port takes COM1 to COM9");
        } else if (arg == "--count" && i + 1 < argc) {
            if (!ParseCount(argv[++i], options.count))
                return UsageError("--count takes a whole number >= 1");
        } else if (arg == "--cook" && i + 2 < argc) {
            options.cook = true;
            options.cookA = argv[++i];
            options.cookB = argv[++i];
        } else if (arg == "--tsv") {
            options.tsv = true;
        } else {
            return UsageError(("unknown or incomplete option " + arg).c_str());
        }
    }

    KordelLibrary kordel([](const std::string& message) {
        std::fprintf(stderr, "tessaro-cli: %s\n", message.c_str());
    });
    InstallStopSignals({.hangUp = true});
    return ReadMeter(options, kordel, stdout, stderr);
}

}  // namespace tessaro
