// The command lines of tessaro-cli's subcommands: their option tables over the options each
// runs with (app/CommandLine.h reads them).
#pragma once

#include <string>

#include "app/CommandLine.h"
#include "app/PortOption.h"
#include "app/ReadMeter.h"
#include "form/LogSeries.h"

namespace tessaro {

// tessaro-cli read [--port COMn|PATH] [--count N] [--cook A B] [--tsv]
cli::Command ReadCommandLine(ReadOptions& options);
// tessaro-cli log --dt S --tmax S [--port COMn|PATH] [--cook A B] [--comma] [--crlf]
cli::Command LogCommandLine(LogOptions& options);

}  // namespace tessaro
