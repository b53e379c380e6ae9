// Where COMn lives on a POSIX system: the environment variable KORDEL_COMn when set, else the
// line "COMn=/path" of $XDG_CONFIG_HOME/kordel/ports.conf (~/.config/kordel/ports.conf), else
// /dev/ttyS(n-1).
#pragma once

#include <optional>
#include <string>

namespace kordel::platform::posix {

// The device path for a port name COM1 to COM9 (letters in either case, as Windows takes
// them); nullopt for any other name.
std::optional<std::string> DevicePathFor(const char* name);

// The path of ports.conf as the rules above give it; empty when neither XDG_CONFIG_HOME nor
// HOME is set.
std::string PortsConfPath();

}  // namespace kordel::platform::posix
