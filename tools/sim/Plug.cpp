#include "tools/sim/Plug.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tessaro::sim {

bool Plug::PlugIn() {
    int slave = -1;
    if (openpty(&master, &slave, nullptr, &line, nullptr) != 0) {
        master = -1;
        std::fprintf(stderr, "tessaro-sim: cannot open a pseudo-terminal: %s\n",
                     std::strerror(errno));
        return false;
    }
    slavePath = ttyname(slave) != nullptr ? ttyname(slave) : "";
    // The simulator keeps only the master: the slave is the reader's.
    close(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    if (link.empty())
        return true;
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        std::fprintf(stderr, "tessaro-sim: %s exists and is not a symbolic link\n", link.c_str());
        return false;
    }
    std::string temporary = link + ".tmp" + std::to_string(getpid());
    unlink(temporary.c_str());
    if (symlink(slavePath.c_str(), temporary.c_str()) != 0 ||
        rename(temporary.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "tessaro-sim: cannot link %s: %s\n", link.c_str(),
                     std::strerror(errno));
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

void Plug::Unplug() {
    if (!link.empty()) {
        char target[4096];
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == slavePath)
            unlink(link.c_str());
    }
    if (master >= 0)
        close(master);
    master = -1;
}

}  // namespace tessaro::sim
