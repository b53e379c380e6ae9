// The command lines of tessaro-cli's subcommands: their option tables over the options each
// runs with (app/CommandLine.h reads them).
#pragma once

#include <string>

#include "app/CommandLine.h"
#include "app/MeterOption.h"
#include "app/ReadMeter.h"
#include "form/LogSeries.h"

namespace tessaro {

// Upper-cases a port name given on the command line ("com3" becomes "COM3"); true when it then
// names COM1 to COM9.
bool IsPortName(std::string& port);
// --port's Take: a port name COM1 to COM9, stored upper-cased.
cli::Take PortName(std::string& into);
// tessaro-cli read's --port: COM1 to COM9, or HID1 to HID9 for a USB HID cable, upper-cased.
cli::Take PortOrHidName(std::string& into);

// tessaro-cli read [--port COMn|HIDn] [--count N] [--cook A B] [--tsv] [--meter NAME]
cli::Command ReadCommandLine(ReadOptions& options);
// tessaro-cli log --dt S --tmax S [--port COMn] [--cook A B] [--comma] [--crlf] [--meter NAME]
cli::Command LogCommandLine(LogOptions& options);

}  // namespace tessaro
