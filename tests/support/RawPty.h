// A pseudo-terminal in raw mode standing in for a serial cable: the test holds the master side,
// the code under test opens the slave by its path (KORDEL_COMn).
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace tessaro::testing {

struct RawPty {
    int master = -1;  // -1 when no pseudo-terminal could be made
    int slave = -1;   // kept open only where asked
    std::string path;
};

// keepSlave: the test holds the slave open too, so that the master reports no hang-up before
// (or after) the code under test has it open; the caller closes it.
inline RawPty OpenRawPty(bool keepSlave = false) {
    RawPty pty;
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&pty.master, &pty.slave, nullptr, &raw, nullptr) != 0) {
        pty.master = pty.slave = -1;
        return pty;
    }
    pty.path = ttyname(pty.slave);
    if (!keepSlave) {
        close(pty.slave);
        pty.slave = -1;
    }
    return pty;
}

}  // namespace tessaro::testing
