// Which COM port maps to which device: the library's own mapping rules, from kordel_portmap.
#include <filesystem>

#include "kordel/portmap/DevicePath.h"
#include "ports/SerialPorts.h"

namespace tessaro::ports {

namespace {

// The file a path finally names; empty when it is not there.
std::string FinalTarget(const std::string& path) {
    std::error_code ec;
    const auto target = std::filesystem::canonical(path, ec);
    return ec ? std::string() : target.string();
}

// HID1 to HID9, in either case.
bool IsHidCableName(const std::string& path) {
    return path.size() == 4 && (path[0] == 'H' || path[0] == 'h') &&
           (path[1] == 'I' || path[1] == 'i') && (path[2] == 'D' || path[2] == 'd') &&
           path[3] >= '1' && path[3] <= '9';
}

}  // namespace

void AssignComPorts(std::vector<SerialPort>& ports) {
    std::vector<std::string> targets;
    for (const SerialPort& port : ports) {
        targets.push_back(FinalTarget(port.node));
    }
    for (char n = '1'; n <= '9'; ++n) {
        const std::string name = std::string("COM") + n;
        const auto mapping = kordel::portmap::MapComPort(name.c_str());
        if (!mapping) {
            continue;
        }
        // A USB HID cable (COM1=HID1) is listed with the cables.
        if (IsHidCableName(mapping->path)) {
            continue;
        }
        const ComMapping com{mapping->port, mapping->path, mapping->Origin()};
        const std::string target = FinalTarget(mapping->path);
        const std::string key = target.empty() ? mapping->path : target;
        std::size_t i = 0;
        while (i < ports.size() && key != targets[i] && key != ports[i].node) {
            ++i;
        }
        if (i == ports.size()) {
            // Only what a person named counts beyond udev's list: /dev/ttyS(n-1) is just
            // the default.
            if (mapping->source == kordel::portmap::DeviceMapping::Source::Default) {
                continue;
            }
            SerialPort extra;
            extra.node = key;
            extra.knownToUdev = false;
            extra.exists = !target.empty();
            ports.push_back(extra);
            targets.push_back(target);
        }
        ports[i].com.push_back(com);
    }
}

std::vector<SerialPort> ListSerialPorts() {
    std::vector<SerialPort> ports = UdevSerialPorts();
    AssignComPorts(ports);
    return ports;
}

}  // namespace tessaro::ports
