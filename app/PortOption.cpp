#include "app/PortOption.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace tessaro {

bool IsPortName(std::string& port, char last) {
    for (auto& c : port)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return port.size() == 4 && port.compare(0, 3, "COM") == 0 && port[3] >= '1' && port[3] <= last;
}

bool IsDevicePath(const std::string& value) {
    return value.find('/') != std::string::npos;
}

cli::Take PortOrDevice(std::string& port, std::string& device, char last) {
    return [&port, &device, last](const std::vector<std::string>& values) {
        const std::string& value = values.at(0);
        if (IsDevicePath(value)) {
            port = "COM1";
            device = value;
            return std::string();
        }
        std::string name = value;
        if (!IsPortName(name, last)) {
            const std::string range =
                last == '2' ? "COM1 or COM2" : std::string("COM1 to COM") + last;
            return "takes a port name " + range + " or a device path, not '" + value + "'";
        }
        port = name;
        device.clear();
        return std::string();
    };
}

bool MapPortToDevice(const std::string& port, const std::string& device) {
    if (device.empty())
        return true;
    return ::setenv(("KORDEL_" + port).c_str(), device.c_str(), 1) == 0;
}

}  // namespace tessaro
