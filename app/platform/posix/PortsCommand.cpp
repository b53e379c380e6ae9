// tessaro-cli ports: this machine's serial ports, one a line, with the COM port that maps to
// each.
#include <cstdio>
#include <string>

#include "app/CommandLine.h"
#include "app/Commands.h"
#include "kordel/portmap/PortsConf.h"
#include "ports/HidPort.h"
#include "ports/SerialPorts.h"

namespace tessaro {

int RunPorts(int argc, char** argv) {
    const std::string conf = kordel::portmap::PortsConfPath();
    const cli::Command command{
        .program = "tessaro-cli ports",
        .about =
            "Lists this machine's serial ports, one a line: the COM port that maps to it "
            "(\"-\" for none), the device, its USB vendor and product with their ids, "
            "serial number, the /dev/serial/by-id link and the driver. Then the USB HID "
            "serial cables (HE2325U, CH9325) plugged in, marked HID: HIDn is the name that "
            "--port of read and log (and of tessaro) takes, and a line COMn=HIDn of ports.conf "
            "makes COMn read through that cable.",
        .notes = "COMn is the device in $KORDEL_COMn, else the line COMn=/path of " +
                 (conf.empty() ? std::string("ports.conf") : conf) +
                 ", else /dev/ttyS(n-1); a path mapped so that the system does not list it (a "
                 "pseudo-terminal) or that does not exist is listed and marked.",
    };
    if (auto status = cli::Parse(command, argc, argv))
        return *status;
    // What of ports.conf could not be read, once, before the mapping it leaves out.
    if (const auto read = kordel::portmap::ReadPortsConfFile(conf); !read.problem.empty())
        std::fprintf(stderr, "tessaro-cli ports: %s\n", read.problem.c_str());
    const auto ports = ports::ListSerialPorts();
    for (const auto& port : ports) {
        std::printf("%s\n", ports::DescribePort(port).c_str());
    }
    const auto cables = ports::MachineHidCables().list();
    for (std::size_t i = 0; i < cables.size(); ++i)
        std::printf("%s\n", ports::DescribeCable(i, cables[i]).c_str());
    if (ports.empty() && cables.empty()) {
        std::fprintf(stderr, "tessaro-cli ports: no serial ports found\n");
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace tessaro
