// The programs' stop signals, installed in one place: SIGINT and SIGTERM (and, for a console
// program, SIGHUP, its terminal going away) ask the program to stop. The handler only notes
// the request and writes a byte to a pipe; each program looks at the request where it can stop
// cleanly (a pump, a sleep that the signal cut short, an event loop watching the pipe).
//
// One file per platform implements this, chosen by app/CMakeLists.txt: platform/posix/
// (sigaction) and platform/win32/ (SetConsoleCtrlHandler). On Windows Ctrl-C and Ctrl-Break
// stand for SIGINT, the end of the session or of the system for SIGTERM, and the console
// window closing for SIGHUP; there the request wakes SleepUnlessStopped through an event, as
// Windows has no signal that cuts a wait short.
#pragma once

namespace tessaro {

struct StopSignalOptions {
    bool hangUp = false;             // SIGHUP asks for a stop too (otherwise it is left alone)
    bool secondEndsProgram = false;  // a second stop signal ends the program at once
    // An interrupted system call goes on (an event loop that watches StopSignalFd()); without
    // it a blocking wait (a sleep, a read) returns early, so that the request is seen at once.
    bool restartCalls = false;
};

// Installs the handler for SIGINT, SIGTERM and, as asked, SIGHUP. Call it once, early.
void InstallStopSignals(const StopSignalOptions& options);

// True once a stop signal has come.
bool StopRequested();

// Sleeps up to ms milliseconds; a stop signal ends the sleep early, and none begins after one
// came.
void SleepUnlessStopped(int ms);

// The read end of a non-blocking pipe that gets a byte for every stop signal (-1 before
// InstallStopSignals or if the pipe could not be made, and always on Windows);
// DrainStopSignalFd empties it.
int StopSignalFd();
void DrainStopSignalFd();

}  // namespace tessaro
