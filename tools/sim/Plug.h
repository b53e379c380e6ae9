// The simulator's end of a cable: the master side of a pseudo-terminal at the meter's line
// settings, and the link to its slave when one was asked for. Unplugging closes the master, so
// that a reader of the slave sees the hang-up of a pulled cable.
#pragma once

#include <termios.h>

#include <string>

namespace tessaro::sim {

struct Plug {
    std::string link;  // empty: no link
    termios line{};
    int master = -1;
    std::string slavePath;

    // A new pseudo-terminal (its master non-blocking), linked; false with a message on standard
    // error.
    bool PlugIn();
    // Removes the link (when it still leads to this slave) and closes the master.
    void Unplug();
};

}  // namespace tessaro::sim
