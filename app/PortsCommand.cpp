// tessaro-cli ports: this machine's serial ports, one a line, with the COM port that maps to
// each.
#include <cstdio>
#include <string>

#include "app/Commands.h"
#include "kordel/portmap/PortsConf.h"
#include "ports/SerialPorts.h"

namespace tessaro {

namespace {

constexpr const char* kPortsUsage =
    "usage: tessaro-cli ports\n"
    "\n"
    "Lists this machine's serial ports, one a line: the COM port that maps to it (\"-\" for\n"
    "none), the device, its USB vendor and product with their ids, serial number, the\n"
    "/dev/serial/by-id link and the driver. COMn is the device in $KORDEL_COMn, else the line\n"
    "COMn=/path of %s, else /dev/ttyS(n-1); a path mapped so that the\n"
    "system does not list it (a pseudo-terminal) or that does not exist is listed and marked.\n";

}  // namespace

int RunPorts(int argc, char** argv) {
    const std::string conf = kordel::portmap::PortsConfPath();
    const char* confText = conf.empty() ? "ports.conf" : conf.c_str();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf(kPortsUsage, confText);
            return 0;
        }
        std::fprintf(stderr, "tessaro-cli ports: unknown option %s\n\n", argv[i]);
        std::fprintf(stderr, kPortsUsage, confText);
        return 2;
    }
    const auto ports = ports::ListSerialPorts();
    for (const auto& port : ports) {
        std::printf("%s\n", ports::DescribePort(port).c_str());
    }
    if (ports.empty()) {
        std::fprintf(stderr, "tessaro-cli ports: no serial ports found\n");
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace tessaro
