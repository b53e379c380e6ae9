// The command lines of tessaro-cli's subcommands: their option tables over the options each
// runs with (app/CommandLine.h reads them).
#pragma once

#include <string>

#include "app/CommandLine.h"
#include "app/MeterOption.h"
#include "app/PortOption.h"
#include "app/ReadMeter.h"
#include "form/LogSeries.h"

namespace tessaro {

// --port of tessaro-cli read and log: COM1 to COM9 or a device path (PortOrDevice), or HID1 to HID9
// for a USB HID cable, upper-cased.
cli::Take PortOrHidName(std::string& port, std::string& device);

// tessaro-cli read [--port COMn|PATH|HIDn] [--count N] [--cook A B] [--tsv] [--label]
// [--meter NAME]
cli::Command ReadCommandLine(ReadOptions& options);
// tessaro-cli log --dt S --tmax S [--port COMn|PATH] [--cook A B] [--comma] [--crlf] [--csv FILE]
//                 [--meter NAME]
cli::Command LogCommandLine(LogOptions& options);

}  // namespace tessaro
