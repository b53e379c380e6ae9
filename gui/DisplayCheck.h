// Whether the window program has a display to show its window on, decided before Qt starts:
// without one, Qt's platform plugin ends the program with an abort and a core dump. The
// platform is the one Qt would choose: the -platform argument, else QT_QPA_PLATFORM (a list
// separated by ';' is tried in order), else X11 or Wayland. X11 (xcb) needs DISPLAY or a
// -display argument, Wayland needs WAYLAND_DISPLAY; every other platform (offscreen, minimal,
// vnc, linuxfb, eglfs, ...) needs no display server.
#pragma once

#include <functional>

namespace tessaro {

inline constexpr const char* kNoDisplayMessage = "tessaro: no display: set DISPLAY or use xvfb-run";

using Environment = std::function<const char*(const char* name)>;

bool HasDisplay(int argc, const char* const* argv, const Environment& environment);
// With the process's environment.
bool HasDisplay(int argc, const char* const* argv);

}  // namespace tessaro
