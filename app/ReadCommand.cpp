// tessaro-cli read: the live loop's reading steps without a window. Each pass decodes one frame
// (DecodeReading), corrects it (Cook) and prints one line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/Commands.h"
#include "app/ConsoleView.h"
#include "app/KordelLibrary.h"
#include "app/StopSignals.h"
#include "form/LogSeries.h"
#include "form/TessaroForm.h"
#include "reader/FrameFormat.h"
#include "reader/NumFormat.h"
#include "reader/NumberText.h"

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

void PrintLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

int RunRead(int argc, char** argv) {
    std::string port = "COM1";
    long count = -1;
    bool cook = false;
    std::string cookA, cookB;
    bool tsv = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kReadUsage, stdout);
            return 0;
        } else if (arg == "--port" && i + 1 < argc) {
            port = argv[++i];
            if (!IsPortName(port))
                return UsageError("--port takes COM1 to COM9");
        } else if (arg == "--count" && i + 1 < argc) {
            if (!ParseCount(argv[++i], count))
                return UsageError("--count takes a whole number >= 1");
        } else if (arg == "--cook" && i + 2 < argc) {
            cook = true;
            cookA = argv[++i];
            cookB = argv[++i];
        } else if (arg == "--tsv") {
            tsv = true;
        } else {
            return UsageError(("unknown or incomplete option " + arg).c_str());
        }
    }

    KordelLibrary kordel([](const std::string& message) {
        std::fprintf(stderr, "tessaro-cli: %s\n", message.c_str());
    });
    ConsoleView view;
    ConsolePump pump;
    ConsoleClipboard clipboard;
    TessaroForm form(view, pump, kordel, clipboard);
    view.form = &form;
    view.pump = &pump;

    if (cook) {
        view.SetValue("chkCook", 1);
        view.SetText("txtCookA", cookA);
        view.SetText("txtCookB", cookB);
    }
    form.CheckCooked();

    InstallStopSignals({.hangUp = true});
    pump.onInterrupt = [&] { form.reader.StopReading(); };

    if (kordel.OPENCOM(port + ":2400,N,8,1") == 0) {
        std::fprintf(stderr, "Could not open COM port!\n");
        return 1;
    }

    for (long pass = 0; count < 0 || pass < count; ++pass) {
        pump.DoEvents();
        if (StopRequested() || pump.Ending())
            break;
        std::string reading = form.reader.DecodeReading();
        if (StopRequested() || pump.Ending())
            break;
        std::string corrected = reading;
        form.Cook(corrected);
        std::string display = NumFormat::FormatSignificant(LeadingNumber(corrected), 4);
        std::string line;
        if (tsv) {
            line = reading + "\t" + corrected + "\t" + display + "\n";
        } else if (reading.empty()) {
            line = "DISCONNECTED\n";
        } else {
            std::string units = frames::UnitText(form.reader.FrameBytes);
            line = display + (units.empty() ? "" : " " + units) + "\n";
        }
        PrintLine(line);
    }

    form.reader.StopReading();
    kordel.CLOSECOM();
    return 0;
}

}  // namespace tessaro
