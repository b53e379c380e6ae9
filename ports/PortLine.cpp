// A port as one line of text.
#include "ports/SerialPorts.h"

namespace tessaro::ports {

namespace {

void Append(std::string& line, const std::string& field) {
    if (!field.empty()) {
        line += "  " + field;
    }
}

}  // namespace

std::string DescribePort(const SerialPort& port) {
    std::string names;
    for (const ComMapping& com : port.com) {
        if (!names.empty()) {
            names += ',';
        }
        names += com.port;
    }
    if (names.empty()) {
        names.push_back('-');
    }
    std::string line = names;
    line.append(names.size() < 4 ? 4 - names.size() : 0, ' ');
    Append(line, port.node);

    if (!port.knownToUdev) {
        std::string how;
        for (const ComMapping& com : port.com) {
            if (!how.empty()) {
                how += "; ";
            }
            how += com.port + " by " + com.origin;
            if (com.path != port.node) {
                how += " as " + com.path;
            }
        }
        Append(line,
               std::string(port.exists ? "(not known to udev: " : "(missing: no such file; ") +
                   how + ")");
        return line;
    }
    std::string description = port.vendor;
    if (!port.product.empty()) {
        if (!description.empty()) {
            description += ' ';
        }
        description += port.product;
    }
    if (!port.vendorId.empty() || !port.productId.empty()) {
        if (!description.empty()) {
            description += ' ';
        }
        description += "(" + port.vendorId + ":" + port.productId + ")";
    }
    Append(line, description);
    Append(line, port.serial.empty() ? "" : "serial " + port.serial);
    Append(line, port.byIdPath);
    Append(line, port.driver.empty() ? "" : "driver " + port.driver);
    return line;
}

}  // namespace tessaro::ports
