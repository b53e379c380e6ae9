#include "kordel/platform/posix/DevicePath.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace kordel::platform::posix {

namespace {

std::string TrimBlanks(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The value of "COMn=/path" in ports.conf; blank lines and lines starting with # are skipped.
std::optional<std::string> FromPortsConf(const std::string& port) {
    const std::string path = PortsConfPath();
    if (path.empty()) {
        return std::nullopt;
    }
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        line = TrimBlanks(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string key = TrimBlanks(line.substr(0, eq));
        for (char& c : key) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        const std::string value = TrimBlanks(line.substr(eq + 1));
        if (key == port && !value.empty()) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string PortsConfPath() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
        return std::string(xdg) + "/kordel/ports.conf";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::string(home) + "/.config/kordel/ports.conf";
    }
    return {};
}

std::optional<std::string> DevicePathFor(const char* name) {
    if (name == nullptr) {
        return std::nullopt;
    }
    const std::string text(name);
    if (text.size() != 4 || std::toupper(static_cast<unsigned char>(text[0])) != 'C' ||
        std::toupper(static_cast<unsigned char>(text[1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(text[2])) != 'M' || text[3] < '1' ||
        text[3] > '9') {
        return std::nullopt;
    }
    const std::string port = std::string("COM") + text[3];
    if (const char* env = std::getenv(("KORDEL_" + port).c_str()); env != nullptr && *env != '\0') {
        return std::string(env);
    }
    if (auto configured = FromPortsConf(port)) {
        return configured;
    }
    return "/dev/ttyS" + std::to_string(text[3] - '1');
}

}  // namespace kordel::platform::posix
