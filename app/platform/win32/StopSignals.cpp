// The stop signals on Windows: a console control handler (SetConsoleCtrlHandler), which the
// system runs on a thread of its own, and an event that wakes SleepUnlessStopped.
#include "app/StopSignals.h"

#include <windows.h>

#include <atomic>

namespace tessaro {
namespace {

std::atomic<bool> gRequested{false};
std::atomic<bool> gHangUp{false};
std::atomic<bool> gSecondEndsProgram{false};
HANDLE gStopEvent = nullptr;  // manual reset: set from the first stop on

BOOL WINAPI OnConsoleEvent(DWORD event) {
    bool ending = false;  // the system ends the program when the handler returns
    switch (event) {
        case CTRL_C_EVENT:      // SIGINT
        case CTRL_BREAK_EVENT:  // SIGINT, as a console program gets Ctrl-Break
            break;
        case CTRL_CLOSE_EVENT:  // SIGHUP: the console window goes away
            if (!gHangUp)
                return FALSE;
            ending = true;
            break;
        case CTRL_LOGOFF_EVENT:  // SIGTERM: the session or the system ends
        case CTRL_SHUTDOWN_EVENT:
            ending = true;
            break;
        default:
            return FALSE;
    }
    if (gRequested.exchange(true) && gSecondEndsProgram)
        return FALSE;  // the next handler, the system's own, ends the program at once
    if (gStopEvent != nullptr)
        SetEvent(gStopEvent);
    if (ending) {
        // The system ends the program once this returns, and by itself after about 5 s: let
        // the program stop cleanly (close its port, write what it holds) before then. When it
        // ends first, this thread ends with it.
        Sleep(4000);
    }
    return TRUE;
}

}  // namespace

void InstallStopSignals(const StopSignalOptions& options) {
    // restartCalls has no counterpart: nothing of Windows is cut short by the handler.
    gHangUp = options.hangUp;
    gSecondEndsProgram = options.secondEndsProgram;
    if (gStopEvent == nullptr)
        gStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool StopRequested() {
    return gRequested;
}

void SleepUnlessStopped(int ms) {
    if (ms <= 0 || StopRequested())
        return;
    if (gStopEvent != nullptr)
        WaitForSingleObject(gStopEvent, static_cast<DWORD>(ms));
    else
        Sleep(static_cast<DWORD>(ms));
}

int StopSignalFd() {
    return -1;
}

void DrainStopSignalFd() {}

}  // namespace tessaro
