/*
 * Checks a port name on an upper-cased copy and changes the caller's name and index only on a
 * match: "hid3" gives HID3 and 2.
 */
#include "app/HidPort.h"

#include <cctype>

namespace tessaro {

bool IsHidPortName(std::string& name, int& index) {
    std::string upper = name;
    for (auto& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.size() != 4 || upper.compare(0, 3, "HID") != 0 || upper[3] < '1' || upper[3] > '9')
        return false;
    name = upper;
    index = upper[3] - '1';
    return true;
}

}  // namespace tessaro
