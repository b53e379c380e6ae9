// The names of the USB HID serial cables on the command line: HID1 to HID9, the n-th cable that
// `tessaro-cli ports` lists. Reading through a cable is the ports' part (ports/HidPort.h).
#pragma once

#include <string>

namespace tessaro {

// "HID1" to "HID9" (any letter case, upper-cased in place): true, with the cable's index from 0.
bool IsHidPortName(std::string& name, int& index);

}  // namespace tessaro
