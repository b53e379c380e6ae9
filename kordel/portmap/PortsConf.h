// ports.conf, the file that maps COMn to a device on a POSIX system: one "COMn=/path" a line,
// blank lines and lines starting with # ignored, blanks around the name, the "=" and the path
// ignored, the name in either case. The first line of a port counts; a line with an empty path
// counts as none. The library reads it at every open; the window's port dialog writes it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kordel::portmap {

// $XDG_CONFIG_HOME/kordel/ports.conf, else $HOME/.config/kordel/ports.conf; empty when
// neither variable is set.
std::string PortsConfPath();

struct PortsConfEntry {
    std::string port;  // "COM1" to "COM9", upper case
    std::string path;  // never empty
    int line = 0;      // 1 for the first line of the file

    bool operator==(const PortsConfEntry&) const = default;
};

// What reading the file gave: the entries that count, in the order of their lines (one per port
// at most), and what could not be read, to be named where the mapping is shown: a file that is
// no regular file (a FIFO, a folder: it is not read, so nothing can block on it) or cannot be
// opened, or the first line that is no "COMn=/path" with the file and its number
// ("/home/u/.config/kordel/ports.conf, line 3 cannot be read (not COMn=/path): 'COM1
// /dev/ttyUSB0'", and how many more there are). `problem` is empty when the file is missing or
// was read whole.
struct PortsConf {
    std::vector<PortsConfEntry> entries;
    std::string problem;
};
PortsConf ReadPortsConfFile(const std::string& file);

// ReadPortsConfFile's entries alone.
std::vector<PortsConfEntry> ReadPortsConf(const std::string& file);

// Writes the assignments (port "COM1" to "COM9" -> device path; an empty path removes the
// port's entry) into file, keeping every other line as it was: the first line of an assigned
// port gets the new path, its later lines go, a port without a line gets one at the end.
// Atomic: the new text goes to a temporary file in the target's folder, is flushed to disk and
// renamed over the target; a symbolic link is written through to the file it names, its folder
// is created when missing, and a file that existed keeps its permissions. Returns an empty text
// on success, else the reason (nothing was changed then). A port name other than COM1 to COM9,
// or a path with a line break, a control character or blanks at either end (which the reader
// would not give back), is refused, and so is a file that is no regular file.
std::string WritePortsConf(const std::string& file,
                           const std::map<std::string, std::string>& assignments);

}  // namespace kordel::portmap
