// The reasons of a failed open on POSIX, in the words KORDEL_LastErrorText gives: each starts
// with the port ("COM1 (/dev/ttyUSB0)" or the path), then one of the kinds "not found",
// "permission denied", "busy", "not a serial port", "device gone", then what to do about it.
#pragma once

#include <sys/stat.h>

#include <string>

namespace kordel::platform::posix {

// The reason for open(path) failing with error; origin says where a mapped path came from
// (DeviceMapping::Origin()), empty for a path given as such.
std::string OpenErrorText(const std::string& label, const std::string& path,
                          const std::string& origin, int error);

// The reason why the open node st is no serial port (a regular file, a folder, a device that
// is no terminal).
std::string NotASerialPortText(const std::string& label, const std::string& path,
                               const struct stat& st);

// A port whose device went away while open.
std::string DeviceGoneText(const std::string& label);

}  // namespace kordel::platform::posix
