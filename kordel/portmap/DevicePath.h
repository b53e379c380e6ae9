// Where COMn lives on a POSIX system: the environment variable KORDEL_COMn when set, else the
// line "COMn=/path" of ports.conf (PortsConf.h), else /dev/ttyS(n-1). Read anew at every call,
// so a change of either counts from the next open.
#pragma once

#include <optional>
#include <string>

namespace kordel::portmap {

struct DeviceMapping {
    enum class Source { Environment, PortsConf, Default };

    std::string port;  // "COM1" to "COM9"
    std::string path;  // the device path as given (a link stays a link)
    Source source = Source::Default;
    std::string file;  // PortsConf: the file and the line that named the path
    int line = 0;
    // What ports.conf could not be read when it was looked at (PortsConf::problem): named
    // where the mapping is shown, so that a default taken for a line that was not understood
    // does not go unsaid. Empty for a port that KORDEL_COMn maps.
    std::string confProblem;

    // Where the path came from, for messages: "KORDEL_COM1", "/home/u/.config/kordel/ports.conf,
    // line 3", or "the default for COM1".
    std::string Origin() const;
};

// The mapping of a port name COM1 to COM9 (letters in either case, as Windows takes them);
// nullopt for any other name.
std::optional<DeviceMapping> MapComPort(const char* name);

// MapComPort's path alone.
std::optional<std::string> DevicePathFor(const char* name);

}  // namespace kordel::portmap
