#include "kordel/platform/posix/TerminalKeyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

void RestoreTerminal() {
    if (restoreAtExit) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        restoreAtExit = false;
    }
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
    // Runs at exit, and at dlclose for a library that registered it.
    static const bool registered = std::atexit(RestoreTerminal) == 0;
    (void)registered;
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
