// One data-logger series without a window, as START and the next live pass run it: the
// engine of `tessaro-cli log`. Each logged line is written the moment it is logged, the six
// DATA INFO captions after the series.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "reader/Interfaces.h"
#include "reader/protocols/Registry.h"

namespace tessaro {

// What the series runs with (tessaro-cli log takes it from its command line): the texts of
// the window's fields, as typed.
struct LogOptions {
    std::string dt;             // txtInterval
    std::string tmax;           // txttmax
    std::string port = "COM1";  // COM1 to COM9
    std::string device{};       // --port with a device path: `port` is mapped to it for this run
    bool cook = false;
    std::string cookA = "1";
    std::string cookB = "0";
    bool comma = false;  // "," for "." in what is printed, as the copy gives it
    bool crlf = false;   // the exact CR LF line ends of the logged text; LF otherwise
    std::string meter{
        protocols::kDefaultMeter};  // the meter's protocol, a name of protocols::Meters()
    // The series as CSV, journalled as it is logged (the window's journal format); "-" for
    // standard output, which then carries the CSV instead of the logged lines. Empty: none.
    std::string csv{};
};

// Runs the series on a main-window engine built over `view`, `pump`, `kordel` and
// `clipboard` (the console's). The question "Copy values to clipboard?" is answered No.
// `interrupted`, asked after every pump, acts like STOP once it is true (SIGINT): the series
// ends after the wait in progress. Messages other than the question go to `view`; each status
// the window would show ("no valid frame for meter fs9922") goes to err once. A CSV file that
// cannot be written is said on err before the port opens. A write to `out` that fails ends the
// series at once (the port closed, the CSV completed): a closed pipe as done, any other error
// as failed, said on err. Returns the exit status: 0 done, 1 the port could not be opened, the
// series could not start, the CSV or `out` could not be written.
int RunLogSeries(const LogOptions& options, FormView& view, EventPump& pump,
                 KordelFunctions& kordel, Clipboard& clipboard, std::FILE* out, std::FILE* err,
                 std::function<bool()> interrupted);

// The DATA INFO captions as the window shows them before any series ("i = 0", "MIN =").
void ShowDataInfoBeforeSeries(FormView& view);

}  // namespace tessaro
