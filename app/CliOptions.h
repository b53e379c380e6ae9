// The command lines of tessaro-cli's subcommands: their option tables over the options each
// runs with (app/CommandLine.h reads them).
#pragma once

#include <string>

#include "app/CommandLine.h"
#include "app/MeterList.h"
#include "app/MeterOption.h"
#include "app/PortOption.h"
#include "app/ReadMeter.h"
#include "form/LogSeries.h"

namespace tessaro {

// tessaro-cli read's --port: COM1 to COM9 or a device path (PortOrDevice), or HID1 to HID9 for
// a USB HID cable, upper-cased.
cli::Take PortOrHidName(std::string& port, std::string& device);

// tessaro-cli read [--port [NAME=]COMn|PATH|HIDn[,meter=METER]]... [--meters FILE] [--count N]
// [--cook A B] [--tsv] [--label] [--meter NAME]. Each --port (and each meter of the file) goes
// to `meters`; the last --port also to options.port and options.device.
cli::Command ReadCommandLine(ReadOptions& options, MeterList& meters);
// tessaro-cli log --dt S --tmax S [--port [NAME=]COMn|PATH[,meter=METER]]... [--meters FILE]
//                 [--cook A B] [--comma] [--crlf] [--csv FILE|DIR] [--meter NAME]
cli::Command LogCommandLine(LogOptions& options, MeterList& meters);

// After the command line was read: the meters take the command's --meter and --cook where they
// have none of their own, and with one meter its port, device, protocol and correction become
// the command's own, so that one meter is read exactly as a single --port always was.
void SettleMeters(MeterList& meters, std::string& port, std::string& device, std::string& meter,
                  bool& cook, std::string& cookA, std::string& cookB);

}  // namespace tessaro
