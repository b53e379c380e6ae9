// Whether Tessaro has a display, from its arguments and environment, before Qt starts.
#include "gui/DisplayCheck.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    std::vector<const char*> arguments;
    bool display;
};

TEST(DisplayCheck, FollowsThePlatformQtWouldChoose) {
    const Case cases[] = {
        {"nothing set", {}, {}, false},
        {"X11", {{"DISPLAY", ":0"}}, {}, true},
        {"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
        {"empty DISPLAY", {{"DISPLAY", ""}}, {}, false},
        {"offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
        {"minimal with options", {{"QT_QPA_PLATFORM", "minimal:enable_fonts"}}, {}, true},
        {"xcb without DISPLAY", {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "w"}}, {}, false},
        {"xcb with DISPLAY", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":1"}}, {}, true},
        {"wayland without it", {{"QT_QPA_PLATFORM", "wayland-egl"}, {"DISPLAY", ":1"}}, {}, false},
        {"a fallback list", {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}}, {}, true},
        {"a list of none", {{"QT_QPA_PLATFORM", "wayland;xcb"}}, {}, false},
        {"empty variable", {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ":0"}}, {}, true},
        {"-platform argument", {}, {"-platform", "offscreen"}, true},
        {"--platform wins", {{"QT_QPA_PLATFORM", "offscreen"}}, {"--platform", "xcb"}, false},
        {"-display argument", {}, {"-display", ":2"}, true},
        {"-platform without a name", {}, {"-platform"}, false},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"tessaro"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        auto environment = [&c](const char* name) -> const char* {
            auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(tessaro::HasDisplay(static_cast<int>(argv.size()), argv.data(), environment),
                  c.display)
            << c.what;
    }
}

}  // namespace
