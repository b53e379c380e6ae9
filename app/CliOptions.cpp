#include "app/CliOptions.h"

#include <string_view>
#include <vector>

#include "app/HidPort.h"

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
constexpr const char* kManyHelp =
    ";\ngiven up to 8 times, each [NAME=]PORT[,meter=METER] is a meter of\n"
    "its own: its lines start with NAME (default: the port)";
constexpr const char* kMetersHelp =
    "read the meters of FILE: one a line, [NAME=]PORT[,meter=METER]\n"
    "[,a=A][,b=B], or an INI section [NAME] per meter with the keys port,\n"
    "name, meter, a and b (its correction)";
constexpr const char* kCookHelp =
    "correct every value by y = A*x + B, as the \"Cook\" check box does\n"
    "(A and B numbers; a value beyond the range of a number shows as Inf)";

// Whether the whole text is one number as the correction reads it: an optional sign, digits
// with at most one ".", an optional exponent (E or D, an optional sign, digits); blanks around
// it are allowed.
bool IsNumber(std::string_view text) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - start;
    };
    auto blanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    blanks();
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < text.size() && std::string_view("EeDd").find(text[i]) != std::string_view::npos) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    blanks();
    return i == text.size();
}

// --cook A B: the correction on, with its factor and offset as given; each must be a number.
cli::Take Cook(bool& on, std::string& a, std::string& b) {
    return [&on, &a, &b](const std::vector<std::string>& values) {
        for (const std::string& value : values) {
            if (!IsNumber(value))
                return "takes two numbers A B, not '" + value + "'";
        }
        on = true;
        a = values.at(0);
        b = values.at(1);
        return std::string();
    };
}

}  // namespace

cli::Take PortOrHidName(std::string& port, std::string& device) {
    return [&port, &device](const std::vector<std::string>& values) {
        std::string name = values.at(0);
        int index = 0;
        if (IsHidPortName(name, index)) {
            port = name;
            device.clear();
            return std::string();
        }
        return PortOrDevice(port, device)(values);
    };
}

namespace {

// --port: one meter of the list; the last one given is also the command's own port.
cli::Take PortOfList(MeterList& meters, std::string& port, std::string& device) {
    return [&meters, &port, &device](const std::vector<std::string>& values) {
        std::string why = meters.PortTake()(values);
        if (why.empty()) {
            port = meters.Meters().back().port;
            device = meters.Meters().back().device;
        }
        return why;
    };
}

// The options that read and log share: --port of a meter list, --meters FILE, --cook A B.
cli::Option PortOfListOption(MeterList& meters, std::string& port, std::string& device) {
    return {.name = "port",
            .values = {"COMn"},
            .help = std::string(kPortHelp) +
                    ";\nHIDn: the n-th USB HID cable that 'tessaro-cli ports' lists" + kManyHelp,
            .take = PortOfList(meters, port, device)};
}

cli::Option MetersOption(MeterList& meters) {
    return {.name = "meters", .values = {"FILE"}, .help = kMetersHelp, .take = meters.FileTake()};
}

cli::Option CookOption(bool& on, std::string& a, std::string& b) {
    return {.name = "cook", .values = {"A", "B"}, .help = kCookHelp, .take = Cook(on, a, b)};
}

}  // namespace

void SettleMeters(MeterList& meters, std::string& port, std::string& device, std::string& meter,
                  bool& cook, std::string& cookA, std::string& cookB) {
    meters.Complete(meter, cook, cookA, cookB);
    if (meters.Size() != 1)
        return;
    const MeterSpec& one = meters.Meters().front();
    port = one.port;
    device = one.device;
    meter = one.meter;
    cook = one.cook;
    cookA = one.cookA;
    cookB = one.cookB;
}

cli::Command ReadCommandLine(ReadOptions& o, MeterList& meters) {
    return {
        .program = "tessaro-cli read",
        .about =
            "Reads the multimeter on COMn (opened with the meter's line settings: today's meter\n"
            "as \"COMn:2400,N,8,1\") and prints one line per frame, until N frame lines are\n"
            "printed or SIGINT, SIGTERM or SIGHUP arrives. A meter unplugged meanwhile is read\n"
            "on when it is back.",
        .options =
            {
                PortOfListOption(meters, o.port, o.device),
                MetersOption(meters),
                {.name = "count",
                 .values = {"N"},
                 .help = "stop after N frame lines (N >= 1; DISCONNECTED lines do not\n"
                         "count); without it, read until stopped",
                 .take = cli::WholeNumber(o.count, 1)},
                CookOption(o.cook, o.cookA, o.cookB),
                {.name = "tsv",
                 .help = "print reading, corrected value and display text, tab-separated",
                 .take = cli::Switch(o.tsv)},
                {.name = "label",
                 .help = "end each line with the window's unit and mode label (\"V DC AUTO\n"
                         "(-1.234 mV)\", \"OL Ohm (OL MOhm)\"): in parentheses, or as a fourth\n"
                         "field with --tsv",
                 .take = cli::Switch(o.label)},
                MeterOption(o.meter, true),
            },
        .notes =
            "Without --tsv a line is the display text with the lit unit and AC/DC annunciators\n"
            "(\"-.001234 V DC\"), OL and the unit for an overload (\"OL Ohm\"; the TSV line's\n"
            "reading is OL, its corrected value and display text 0), or DISCONNECTED when no\n"
            "frame came; with --label, e.g. \"-.001234 V DC (V DC AUTO (-1.234 mV))\". When\n"
            "bytes come but no valid frame of the meter, \"no valid frame for meter NAME\" goes\n"
            "to standard error once.\n"
            "With several meters (--port given again, or --meters), each line starts with the\n"
            "meter's name (\"NAME: \", or a first field with --tsv), --count counts per meter,\n"
            "and a port that does not open is said and the others read on (status 1 at the end).\n"
            "Exit status: 0 done (N frame lines, a stop signal, or a closed pipe); 1 the port\n"
            "did not open (the reason follows on standard error) or the output could not be\n"
            "written; 2 a usage error; 3 with --count, no frame came at all.",
    };
}

cli::Command LogCommandLine(LogOptions& o, MeterList& meters) {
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
                PortOfListOption(meters, o.port, o.device),
                MetersOption(meters),
                CookOption(o.cook, o.cookA, o.cookB),
                {.name = "comma",
                 .help = "\",\" for \".\", as the copy with \"Decimal point = comma\" gives",
                 .take = cli::Switch(o.comma)},
                {.name = "crlf",
                 .help = "CR LF line ends, exactly the logged text; LF otherwise",
                 .take = cli::Switch(o.crlf)},
                {.name = "csv",
                 .values = {"FILE"},
                 .help = "also write the series to FILE as CSV as it is logged (the journal's\n"
                         "format); - for standard output, which then carries the CSV alone;\n"
                         "with several meters the folder of their journals",
                 .take = cli::Text(o.csv)},
                MeterOption(o.meter, true),
            },
        .notes =
            "A sample is the first frame that comes after dt: samples lie up to one frame\n"
            "period further apart than dt (at 10 frames/s, --dt 0.5 gives about 0.6 s).\n"
            "SIGINT (Ctrl-C), SIGTERM or SIGHUP acts like STOP: the series ends after the wait\n"
            "in progress; a second one ends the program at once.\n"
            "With several meters (--port given again, or --meters), one sample of every meter\n"
            "at each tick, dt > 0, each line starting with the meter's name and a TAB, and a\n"
            "series journal per meter (START_NAME.csv) in the journal folder or --csv's.\n"
            "Exit status: 0 done (the series ended, a stop signal, or a closed pipe); 1 the\n"
            "port did not open, the CSV file cannot be written (said before the port opens)\n"
            "or standard output could not be written; 2 a usage error.",
    };
}

}  // namespace tessaro
