// tessaro-cli log: one data-logger series without a window, as START and the next live pass
// run it, printed line by line (form/LogSeries.h).
#include <cstdio>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "app/ConsoleView.h"
#include "app/KordelLibrary.h"
#include "app/StopSignals.h"
#include "form/LogSeries.h"

namespace tessaro {
namespace {

constexpr const char* kLogHelp =
    "\n"
    "Runs one series of round(tmax / dt) samples on the meter at COMn (default COM1), as\n"
    "START and CONNECT do in the window, and prints each line the moment it is logged: the\n"
    "time stamp in seconds, a TAB, the value. Then the six DATA INFO captions go to standard\n"
    "error. The question \"Copy values to clipboard?\" is answered No.\n"
    "  --dt S        sampling interval in seconds (0 or no number: one sample per frame,\n"
    "                round(tmax / 3) samples)\n"
    "  --tmax S      duration in seconds\n"
    "  --port COMn   the port, COM1 to COM9 (see KORDEL_COMn for the device it names)\n"
    "  --cook A B    correct every value by y = A*x + B, as the \"Cook\" check box does\n"
    "  --comma       \",\" for \".\", as the copy with \"Decimal point = comma\" gives\n"
    "  --crlf        CR LF line ends, exactly the logged text; LF otherwise\n"
    "Ctrl-C acts like STOP: the series ends after the wait in progress; a second Ctrl-C ends\n"
    "the program at once.\n";

}  // namespace

int RunLog(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::printf("%s\n%s", kLogUsage, kLogHelp);
            return 0;
        }
    }
    LogOptions options;
    const std::string error = ParseLogOptions(args, options);
    if (!error.empty()) {
        std::fprintf(stderr, "tessaro-cli log: %s\n\n%s\n%s", error.c_str(), kLogUsage, kLogHelp);
        return 2;
    }

    KordelLibrary kordel([](const std::string& message) {
        std::fprintf(stderr, "tessaro-cli: %s\n", message.c_str());
    });
    ConsoleView view;  // raises no handlers of its own: the series' engine does that
    ConsolePump pump;
    ConsoleClipboard clipboard;
    view.pump = &pump;

    // The first stop signal acts like STOP; a second ends the program during a long wait.
    InstallStopSignals({.hangUp = true, .secondEndsProgram = true});
    return RunLogSeries(options, view, pump, kordel, clipboard, stdout, stderr, StopRequested);
}

}  // namespace tessaro
