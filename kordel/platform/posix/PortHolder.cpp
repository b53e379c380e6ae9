#include "kordel/platform/posix/PortHolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kordel::platform::posix {

namespace {

std::string CommandName(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

bool IsNumber(const char* text) {
    if (*text == '\0') {
        return false;
    }
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') {
            return false;
        }
    }
    return true;
}

// Calls visit(pid, fd) for every descriptor of every process this user may look into, until
// it returns true.
template <typename Visit>
bool ForEachDescriptor(Visit visit) {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return false;
    }
    bool found = false;
    while (!found) {
        const dirent* process = ::readdir(proc);
        if (process == nullptr) {
            break;
        }
        if (!IsNumber(process->d_name)) {
            continue;
        }
        const std::string fdDir = std::string("/proc/") + process->d_name + "/fd";
        DIR* fds = ::opendir(fdDir.c_str());
        if (fds == nullptr) {
            continue;  // gone meanwhile, or another user's
        }
        const long pid = std::strtol(process->d_name, nullptr, 10);
        while (const dirent* fd = ::readdir(fds)) {
            if (IsNumber(fd->d_name) &&
                visit(pid, static_cast<int>(std::strtol(fd->d_name, nullptr, 10)),
                      fdDir + "/" + fd->d_name)) {
                found = true;
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return found;
}

}  // namespace

std::optional<PortHolder> LockHolder(dev_t dev, ino_t ino) {
    // "1: FLOCK  ADVISORY  WRITE 4711 00:1e:3 0 EOF": pid, then major:minor (hex):inode of
    // the locked file. Lines with "->" are processes waiting for a lock, not holding one.
    std::ifstream in("/proc/locks");
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("->") != std::string::npos) {
            continue;
        }
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, file;
        if (!(fields >> number >> kind >> mode >> access >> pid >> file)) {
            continue;
        }
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3 ||
            major != ::major(dev) || minor != ::minor(dev) || inode != ino) {
            continue;
        }
        PortHolder holder;
        holder.pid = std::strtol(pid.c_str(), nullptr, 10);
        if (holder.pid < 0) {
            holder.pid = 0;
        }
        if (holder.pid > 0) {
            holder.name = CommandName(holder.pid);
        }
        return holder;
    }
    return std::nullopt;
}

std::optional<PortHolder> OpenerOf(dev_t rdev, int skipFd) {
    const long self = static_cast<long>(::getpid());
    PortHolder holder;
    const bool found = ForEachDescriptor([&](long pid, int fd, const std::string& path) {
        if (pid == self && fd == skipFd) {
            return false;
        }
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != rdev) {
            return false;
        }
        holder.pid = pid;
        return true;
    });
    if (!found) {
        return std::nullopt;
    }
    holder.name = CommandName(holder.pid);
    return holder;
}

std::string Describe(const PortHolder& holder) {
    if (holder.pid <= 0) {
        return "another process";
    }
    const std::string pid = "pid " + std::to_string(holder.pid);
    if (holder.pid == static_cast<long>(::getpid())) {
        return "this process (" + pid + (holder.name.empty() ? "" : ", " + holder.name) + ")";
    }
    return holder.name.empty() ? pid : pid + " (" + holder.name + ")";
}

}  // namespace kordel::platform::posix
