#include "kordel/platform/posix/TerminalKeyboard.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <iterator>

namespace kordel::platform::posix {

namespace {

constexpr std::uint8_t kVkBack = 0x08;
constexpr std::uint8_t kVkTab = 0x09;
constexpr std::uint8_t kVkReturn = 0x0D;
constexpr std::uint8_t kVkControl = 0x11;
constexpr std::uint8_t kVkEscape = 0x1B;
constexpr std::uint8_t kVkSpace = 0x20;
constexpr std::uint8_t kVkOem1 = 0xBA;  // the key of ";" on a US layout; every other symbol

// The terminal settings before Watch(), put back at exit or unload. Only ever written once.
termios saved;
bool restoreAtExit = false;

// Signals that end a process by default: while the terminal is changed, the ones the program
// left at their default get a handler that puts the terminal back and then ends the process
// as the default would. Signals the program handles itself are left alone.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
bool handled[std::size(kEndingSignals)] = {};

void OnEndingSignal(int signal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);  // async-signal-safe
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

void HandleEndingSignals() {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        struct sigaction current = {};
        if (::sigaction(kEndingSignals[i], nullptr, &current) != 0 ||
            (current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction ours = {};
        ours.sa_handler = OnEndingSignal;
        sigemptyset(&ours.sa_mask);
        handled[i] = ::sigaction(kEndingSignals[i], &ours, nullptr) == 0;
    }
}

void RestoreTerminal() {
    if (!restoreAtExit) {
        return;
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    restoreAtExit = false;
    // The handler lives in this library, which may be about to be unloaded.
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        struct sigaction current = {};
        if (handled[i] && ::sigaction(kEndingSignals[i], nullptr, &current) == 0 &&
            (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == OnEndingSignal) {
            struct sigaction fallback = {};
            fallback.sa_handler = SIG_DFL;
            ::sigaction(kEndingSignals[i], &fallback, nullptr);
        }
        handled[i] = false;
    }
}

// Runs when the library is unloaded and when the process exits (a finaliser of the library's
// own, rather than atexit, whose handler some runtimes keep until the process ends).
__attribute__((destructor)) void RestoreTerminalAtUnload() {
    RestoreTerminal();
}

}  // namespace

TerminalKey VirtualKeyOf(unsigned char byte) {
    if (byte >= 'a' && byte <= 'z') {
        return {static_cast<std::uint8_t>(byte - 'a' + 'A'), 0};
    }
    if ((byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) {
        return {byte, 0};
    }
    switch (byte) {
        case ' ':
            return {kVkSpace, 0};
        case '\r':
        case '\n':
            return {kVkReturn, 0};
        case '\t':
            return {kVkTab, 0};
        case 8:
        case 127:
            return {kVkBack, 0};
        case 27:
            return {kVkEscape, 0};
        default:
            break;
    }
    if (byte >= 1 && byte <= 26) {  // Ctrl-A to Ctrl-Z
        return {static_cast<std::uint8_t>(byte - 1 + 'A'), kVkControl};
    }
    return {kVkOem1, 0};
}

void TerminalKeyboard::Watch() {
    // Asked again on every call until the terminal is usable: standard input may become one,
    // or the process may come to the foreground.
    if (watching_ || ::isatty(STDIN_FILENO) != 1 || ::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) {
        return;
    }
    termios tio;
    if (::tcgetattr(STDIN_FILENO, &tio) != 0) {
        return;
    }
    saved = tio;
    // Unbuffered, without echo; Ctrl-C and the other signal keys keep working.
    tio.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &tio) != 0) {
        return;
    }
    restoreAtExit = true;
    HandleEndingSignals();
    watching_ = true;
}

bool TerminalKeyboard::TakeKey(TerminalKey& key) {
    if (!watching_) {
        return false;
    }
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    if (::poll(&pfd, 1, 0) != 1 || (pfd.revents & POLLIN) == 0) {
        return false;
    }
    unsigned char byte = 0;
    if (::read(STDIN_FILENO, &byte, 1) != 1) {
        return false;
    }
    key = VirtualKeyOf(byte);
    return true;
}

}  // namespace kordel::platform::posix
