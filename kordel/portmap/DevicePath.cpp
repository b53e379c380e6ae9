/*
 * Turns a port name into a device path together with a record of where that path came from.
 * MapComPort checks the name and walks the sources in order, returning at the first that names the
 * port. Origin words that record for messages, and DevicePathFor keeps only the path.
 */
#include "kordel/portmap/DevicePath.h"

#include <cctype>
#include <cstdlib>

#include "kordel/portmap/PortsConf.h"

namespace kordel::portmap {

std::string DeviceMapping::Origin() const {
    switch (source) {
        case Source::Environment:
            return "KORDEL_" + port;
        case Source::PortsConf:
            return file + ", line " + std::to_string(line);
        case Source::Default:
            break;
    }
    return "the default for " + port;
}

std::optional<DeviceMapping> MapComPort(const char* name) {
    if (name == nullptr) {
        return std::nullopt;
    }
    const std::string text(name);
    // The length is tested first, so the four characters exist when they are looked at; "COM10"
    // and "COM0" are both refused.
    if (text.size() != 4 || std::toupper(static_cast<unsigned char>(text[0])) != 'C' ||
        std::toupper(static_cast<unsigned char>(text[1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(text[2])) != 'M' || text[3] < '1' ||
        text[3] > '9') {
        return std::nullopt;
    }
    DeviceMapping mapping;
    mapping.port = std::string("COM") + text[3];
    // A variable set to an empty string counts as unset and leaves the choice to ports.conf.
    if (const char* env = std::getenv(("KORDEL_" + mapping.port).c_str());
        env != nullptr && *env != '\0') {
        mapping.path = env;
        mapping.source = DeviceMapping::Source::Environment;
        return mapping;
    }
    const std::string conf = PortsConfPath();
    const PortsConf read = ReadPortsConfFile(conf);
    // Kept even when an entry or the default supplies the path.
    mapping.confProblem = read.problem;
    for (const PortsConfEntry& entry : read.entries) {
        if (entry.port == mapping.port) {
            mapping.path = entry.path;
            mapping.source = DeviceMapping::Source::PortsConf;
            mapping.file = conf;
            mapping.line = entry.line;
            return mapping;
        }
    }
    // The digit less '1' gives the number: COM1 becomes /dev/ttyS0 and COM9 /dev/ttyS8.
    mapping.path = "/dev/ttyS" + std::to_string(text[3] - '1');
    return mapping;
}

std::optional<std::string> DevicePathFor(const char* name) {
    auto mapping = MapComPort(name);
    if (!mapping) {
        return std::nullopt;
    }
    return mapping->path;
}

}  // namespace kordel::portmap
