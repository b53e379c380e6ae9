// tessaro-cli log with several meters: one series per meter on one clock. Every meter is read
// by its own live loop on a thread of its own (app/MeterRunner.h); at each tick, dt, 2·dt, ...
// after the start, one sample of every meter is taken, its latest reading as its display shows
// it then, and logged as the data logger logs a sample (the logged text, DATA INFO, the series
// journal), all with the same time stamp. Each meter's series goes to a journal of its own.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/MeterList.h"
#include "form/LogSeries.h"

namespace tessaro {

class KordelLibrary;

// The folder of the journals: --csv's, else the window's journal folder.
std::filesystem::path JournalFolderOf(const LogOptions& options);

// A meter's name as a part of a file name: every character but letters, digits and "-_+" (and a
// "." after the first) becomes "_".
std::string FileNamePart(const std::string& name);

// Runs the series. Each logged line is printed as the meter's name, a TAB and the line; the DATA
// INFO captions of every meter follow on err, each line starting with the meter's name. The
// interval must be a number above 0 (the caller checked it). Returns 0, or 1 when a port did not
// open (the others log on), a journal or `out` could not be written; a closed pipe ends the
// series as done.
int LogMeters(const LogOptions& options, const MeterList& meters, KordelLibrary& kordel,
              std::FILE* out, std::FILE* err);

}  // namespace tessaro
