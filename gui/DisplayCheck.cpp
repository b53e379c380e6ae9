#include "gui/DisplayCheck.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace tessaro {

namespace {

// Qt reads "--name" as "-name".
std::string_view QtOption(std::string_view arg) {
    if (arg.size() > 2 && arg.substr(0, 2) == "--")
        arg.remove_prefix(1);
    return arg;
}

bool Set(const Environment& environment, const char* name) {
    const char* value = environment(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

bool HasDisplay(int argc, const char* const* argv, const Environment& environment) {
    std::string platform;
    bool displayArgument = false;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view option = QtOption(argv[i]);
        if (option == "-platform")
            platform = argv[i + 1];
        else if (option == "-display")
            displayArgument = true;
    }
    if (platform.empty()) {
        const char* variable = environment("QT_QPA_PLATFORM");
        platform = variable != nullptr ? variable : "";
    }
    const bool x11 = displayArgument || Set(environment, "DISPLAY");
    const bool wayland = Set(environment, "WAYLAND_DISPLAY");
    if (platform.empty())
        return x11 || wayland;

    std::string_view rest = platform;
    bool named = false;
    while (!rest.empty()) {
        const std::size_t semicolon = rest.find(';');
        std::string_view entry = rest.substr(0, semicolon);
        rest =
            semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (name.empty())
            continue;
        named = true;
        if (name == "xcb") {
            if (x11)
                return true;
        } else if (name.substr(0, 7) == "wayland") {
            if (wayland)
                return true;
        } else {
            return true;
        }
    }
    return !named && (x11 || wayland);
}

bool HasDisplay(int argc, const char* const* argv) {
    return HasDisplay(argc, argv, [](const char* name) { return std::getenv(name); });
}

}  // namespace tessaro
