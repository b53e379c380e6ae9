#include "kordel/platform/posix/OpenFailure.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kordel/platform/posix/PortHolder.h"
#include "kordel/portmap/PortsConf.h"

namespace kordel::platform::posix {

namespace {

std::string GroupName(gid_t gid) {
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return found->gr_name;
    }
    return std::to_string(gid);
}

std::string UserName(uid_t uid) {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return found->pw_name;
    }
    return std::to_string(uid);
}

std::string Mode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string NotFoundHint(const std::string& origin) {
    if (origin.empty()) {
        return "";
    }
    if (origin.rfind("the default for ", 0) == 0) {
        const std::string port = origin.substr(16);
        const std::string conf = portmap::PortsConfPath();
        return " (" + origin + "; name the device with KORDEL_" + port + "=/dev/... or a line " +
               port + "=/dev/... in " + (conf.empty() ? std::string("ports.conf") : conf) + ")";
    }
    return " (named by " + origin + ")";
}

std::string PermissionText(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return "this user may not open " + path;
    }
    const std::string group = GroupName(st.st_gid);
    if ((st.st_mode & S_IRGRP) != 0 && (st.st_mode & S_IWGRP) != 0) {
        return path + " belongs to group " + group + " (mode " + Mode(st.st_mode) +
               "); add your user to that group (sudo usermod -aG " + group +
               " $USER) and log in again";
    }
    return path + " may be opened only by its owner " + UserName(st.st_uid) + " (group " + group +
           ", mode " + Mode(st.st_mode) + "); ask the administrator for access";
}

std::string BusyText(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        auto holder = LockHolder(st.st_dev, st.st_ino);
        if (!holder && S_ISCHR(st.st_mode)) {
            holder = OpenerOf(st.st_rdev, -1);
        }
        if (holder) {
            return "held by " + Describe(*holder);
        }
    }
    // The terminal refuses every opener but root while its exclusive flag is set. With no
    // holder in sight the flag is left over from a process that ended, and only root may
    // clear it.
    return path +
           " is held by a process this user cannot see, or is marked for exclusive use "
           "(TIOCEXCL) by one that has ended, which only root can clear; unplug and replug the "
           "device";
}

}  // namespace

std::string OpenErrorText(const std::string& label, const std::string& path,
                          const std::string& origin, int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return label + ": not found: " + path + " does not exist" + NotFoundHint(origin);
        case EACCES:
        case EPERM:
            return label + ": permission denied: " + PermissionText(path);
        case EBUSY:
            return label + ": busy: " + BusyText(path);
        case EISDIR:
            return label + ": not a serial port: " + path + " is a folder";
        case ENXIO:
        case ENODEV:
        case EIO:
            return label + ": device gone: " + path +
                   " is there, but no device answers behind it (" + std::strerror(error) + ")";
        default:
            return label + ": cannot open " + path + ": " + std::strerror(error);
    }
}

std::string NotASerialPortText(const std::string& label, const std::string& path,
                               const struct stat& st) {
    std::string what;
    if (S_ISREG(st.st_mode)) {
        what = "is a regular file";
    } else if (S_ISDIR(st.st_mode)) {
        what = "is a folder";
    } else if (S_ISCHR(st.st_mode)) {
        what = "is a device but no terminal";
    } else {
        what = "is no device";
    }
    return label + ": not a serial port: " + path + " " + what;
}

std::string DeviceGoneText(const std::string& label) {
    return label +
           ": device gone: it hung up (unplugged, or its far end closed); close the port and "
           "open it again once the device is back";
}

}  // namespace kordel::platform::posix
