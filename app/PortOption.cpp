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
        const std::string range = last == '2' ? "COM1 or COM2" : std::string("COM1 to COM") + last;
#ifdef _WIN32
        // Windows names its serial ports COMn itself; the library maps no paths there.
        const bool paths = false;
#else
        const bool paths = true;
#endif
        if (paths && IsDevicePath(value)) {
            port = "COM1";
            device = value;
            return std::string();
        }
        std::string name = value;
        // The message names port names alone, as it did before paths were taken.
        if (!IsPortName(name, last))
            return "takes a port name " + range + ", not '" + value + "'";
        port = name;
        device.clear();
        return std::string();
    };
}

bool MapPortToDevice(const std::string& port, const std::string& device) {
    if (device.empty())
        return true;
#ifdef _WIN32
    (void)port;
    return false;  // PortOrDevice takes no paths there
#else
    return ::setenv(("KORDEL_" + port).c_str(), device.c_str(), 1) == 0;
#endif
}

}  // namespace tessaro
