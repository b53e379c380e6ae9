// The stop signals on Linux: sigaction, and a pipe that gets a byte for every signal.
#include "app/StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace tessaro {
namespace {

// Lock-free atomics: safe in the handler, and read by every thread that reads a meter.
std::atomic<int> gRequested{0};
std::atomic<int> gSecondEndsProgram{0};
static_assert(std::atomic<int>::is_always_lock_free);
int gPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int signal) {
    const int saved = errno;
    if (gRequested != 0 && gSecondEndsProgram != 0) {
        // The default action of this signal ends the program, as if nobody had caught it.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        raise(signal);
        errno = saved;
        return;
    }
    gRequested = 1;
    if (gPipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = write(gPipe[1], &byte, 1);  // full pipe: one is enough
    }
    errno = saved;
}

}  // namespace

void InstallStopSignals(const StopSignalOptions& options) {
    if (gPipe[0] < 0 && pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        gPipe[0] = gPipe[1] = -1;
    gSecondEndsProgram = options.secondEndsProgram ? 1 : 0;

    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // One stop signal at a time: the handler's check of an earlier request cannot be raced.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    action.sa_flags = options.restartCalls ? SA_RESTART : 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    if (options.hangUp)
        sigaction(SIGHUP, &action, nullptr);
}

bool StopRequested() {
    return gRequested != 0;
}

void SleepUnlessStopped(int ms) {
    if (ms > 0 && !StopRequested()) {
        timespec wait{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
        nanosleep(&wait, nullptr);  // EINTR: a signal came, the caller looks at it at once
    }
}

int StopSignalFd() {
    return gPipe[0];
}

void DrainStopSignalFd() {
    char buffer[64];
    if (gPipe[0] >= 0)
        while (read(gPipe[0], buffer, sizeof buffer) > 0) {
        }
}

}  // namespace tessaro
