// tessaro-cli ports on Windows: the COM ports this machine has, one a line, with the device
// each names. Windows names the ports itself, so there is no mapping to show.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Commands.h"

namespace tessaro {
namespace {

// QueryDosDevice's answer for `name` (null: every name), as a list of texts; empty when it
// has none.
std::vector<std::string> DosDevices(const char* name) {
    std::vector<char> buffer(16384);
    for (;;) {
        const DWORD n = QueryDosDeviceA(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n != 0) {
            std::vector<std::string> texts;
            for (const char* p = buffer.data(); p < buffer.data() + n && *p != '\0';
                 p += texts.back().size() + 1)
                texts.emplace_back(p);
            return texts;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() >= (1u << 24))
            return {};
        buffer.resize(buffer.size() * 4);
    }
}

// The number of a name "COMn" (n from 1 on), else 0.
unsigned long ComNumber(const std::string& name) {
    if (name.size() < 4 || name.compare(0, 3, "COM") != 0 || name[3] == '0')
        return 0;
    if (!std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::strtoul(name.c_str() + 3, nullptr, 10);
}

}  // namespace

int RunPorts(int argc, char** argv) {
    const cli::Command command{
        .program = "tessaro-cli ports",
        .about =
            "Lists this machine's COM ports, one a line: its name and the device Windows "
            "maps it to.",
        .notes = "Tessaro opens COM1 to COM9; a port above COM9 is listed and marked.",
    };
    if (auto status = cli::Parse(command, argc, argv))
        return *status;
    std::vector<std::pair<unsigned long, std::string>> ports;
    for (const std::string& name : DosDevices(nullptr)) {
        if (unsigned long number = ComNumber(name))
            ports.emplace_back(number, name);
    }
    std::sort(ports.begin(), ports.end());
    for (const auto& [number, name] : ports) {
        const std::vector<std::string> targets = DosDevices(name.c_str());
        std::string line =
            name + "  " + (targets.empty() ? std::string("(no device)") : targets.front());
        if (number > 9)
            line += "  (not one of COM1 to COM9)";
        std::printf("%s\n", line.c_str());
    }
    if (ports.empty()) {
        std::fprintf(stderr, "tessaro-cli ports: no COM ports found\n");
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace tessaro
