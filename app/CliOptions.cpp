#include "app/CliOptions.h"

#include <vector>

#ifndef _WIN32
#include "ports/HidPort.h"
#endif

namespace tessaro {
namespace {

#ifdef _WIN32
constexpr const char* kPortHelp = "the port, COM1 to COM9 (default COM1)";
#else
constexpr const char* kPortHelp =
    "the port, COM1 to COM9 (default COM1; KORDEL_COMn or\n"
    "ports.conf names its device), or a device path such as\n"
    "/dev/ttyUSB0 (opened as COM1)";
#endif
#ifdef _WIN32
constexpr const char* kCableHelp = "";
#else
constexpr const char* kCableHelp = ";\nHIDn: the n-th USB HID cable that 'tessaro-cli ports' lists";
#endif
constexpr const char* kCookHelp =
    "correct every value by y = A*x + B, as the \"Cook\" check box does";

// --cook A B: the correction on, with its factor and offset as given.
cli::Take Cook(bool& on, std::string& a, std::string& b) {
    return [&on, &a, &b](const std::vector<std::string>& values) {
        on = true;
        a = values.at(0);
        b = values.at(1);
        return std::string();
    };
}

}  // namespace

cli::Take PortOrHidName(std::string& port, std::string& device) {
    return [&port, &device](const std::vector<std::string>& values) {
#ifndef _WIN32
        std::string name = values.at(0);
        int index = 0;
        if (ports::IsHidPortName(name, index)) {
            port = name;
            device.clear();
            return std::string();
        }
#endif
        return PortOrDevice(port, device)(values);
    };
}

cli::Command ReadCommandLine(ReadOptions& o) {
    return {
        .program = "tessaro-cli read",
        .about =
            "Reads the multimeter on COMn (opened with the meter's line settings: today's meter\n"
            "as \"COMn:2400,N,8,1\") and prints one line per frame, until N frame lines are\n"
            "printed or SIGINT, SIGTERM or SIGHUP arrives. A meter unplugged meanwhile is read\n"
            "on when it is back.",
        .options =
            {
                {.name = "port",
                 .values = {"COMn"},
                 .help = std::string(kPortHelp) + kCableHelp,
                 .take = PortOrHidName(o.port, o.device)},
                {.name = "count",
                 .values = {"N"},
                 .help = "stop after N frame lines (N >= 1; DISCONNECTED lines do not\n"
                         "count); without it, read until stopped",
                 .take = cli::WholeNumber(o.count, 1)},
                {.name = "cook",
                 .values = {"A", "B"},
                 .help = kCookHelp,
                 .take = Cook(o.cook, o.cookA, o.cookB)},
                {.name = "tsv",
                 .help = "print reading, corrected value and display text, tab-separated",
                 .take = cli::Switch(o.tsv)},
                {.name = "label",
                 .help = "end each line with the window's unit and mode label (\"mV DC AUTO\",\n"
                         "\"OL MOhm\"): in parentheses, or as a fourth field with --tsv",
                 .take = cli::Switch(o.label)},
                MeterOption(o.meter),
            },
        .notes =
            "Without --tsv a line is the display text with the lit unit and AC/DC annunciators\n"
            "(\"-.001234 V DC\"), or DISCONNECTED when no frame came; with --label, e.g.\n"
            "\"-.001234 V DC (mV DC AUTO)\". When bytes come but no valid frame of the meter,\n"
            "\"no valid frame for meter NAME\" goes to standard error once.\n"
            "Exit status: 0 done (N frame lines, a stop signal, or a closed pipe); 1 the port\n"
            "did not open (the reason follows on standard error) or the output could not be\n"
            "written; 2 a usage error; 3 with --count, no frame came at all.",
    };
}

cli::Command LogCommandLine(LogOptions& o) {
    return {
        .program = "tessaro-cli log",
        .about =
            "Runs one series of round(tmax / dt) samples on the meter at COMn, as START and\n"
            "CONNECT do in the window, and prints each line the moment it is logged: the time\n"
            "stamp in seconds, a TAB, the value. Then the six DATA INFO captions go to standard\n"
            "error. The question \"Copy values to clipboard?\" is answered No.",
        .options =
            {
                {.name = "dt",
                 .values = {"S"},
                 .help = "sampling interval in seconds (0 or no number: one sample per frame,\n"
                         "round(tmax / 3) samples)",
                 .take = cli::Text(o.dt),
                 .required = true},
                {.name = "tmax",
                 .values = {"S"},
                 .help = "duration in seconds",
                 .take = cli::Text(o.tmax),
                 .required = true},
                {.name = "port",
                 .values = {"COMn"},
                 .help = std::string(kPortHelp) + kCableHelp,
                 .take = PortOrHidName(o.port, o.device)},
                {.name = "cook",
                 .values = {"A", "B"},
                 .help = kCookHelp,
                 .take = Cook(o.cook, o.cookA, o.cookB)},
                {.name = "comma",
                 .help = "\",\" for \".\", as the copy with \"Decimal point = comma\" gives",
                 .take = cli::Switch(o.comma)},
                {.name = "crlf",
                 .help = "CR LF line ends, exactly the logged text; LF otherwise",
                 .take = cli::Switch(o.crlf)},
                {.name = "csv",
                 .values = {"FILE"},
                 .help = "also write the series to FILE as CSV as it is logged (the journal's\n"
                         "format); - for standard output, which then carries the CSV alone",
                 .take = cli::Text(o.csv)},
                MeterOption(o.meter),
            },
        .notes =
            "SIGINT (Ctrl-C), SIGTERM or SIGHUP acts like STOP: the series ends after the wait\n"
            "in progress; a second one ends the program at once.",
    };
}

}  // namespace tessaro
