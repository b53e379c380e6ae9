// Who holds a device: the process behind a lock in /proc/locks, or one that has the device
// open (its /proc/PID/fd). Read as far as this user may look; what cannot be read is no holder.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace kordel::platform::posix {

struct PortHolder {
    long pid = 0;      // 0: a process whose number this system does not show
    std::string name;  // its command name, empty when unknown
};

// The process holding a lock on the file with this inode (st_dev and st_ino of the node).
std::optional<PortHolder> LockHolder(dev_t dev, ino_t ino);

// A process that has the character device rdev open, not counting the descriptor skipFd of
// this process.
std::optional<PortHolder> OpenerOf(dev_t rdev, int skipFd);

// "pid 1234 (tessaro-cli)", "pid 1234", "this process (pid 1234, tessaro-cli)" or
// "another process".
std::string Describe(const PortHolder& holder);

}  // namespace kordel::platform::posix
