// This machine's serial ports as a user chooses among them: each device with what identifies
// it (USB vendor and product, serial number, the stable /dev/serial/by-id link, the driver) and
// the COM ports that map to it by the library's rules (KORDEL_COMn, ports.conf, /dev/ttyS(n-1)).
// udev lists the devices; a path that a COM port maps to and udev does not know (a
// pseudo-terminal, a path that is missing) is listed too, marked as such. No Qt.
#pragma once

#include <string>
#include <vector>

namespace tessaro::ports {

// A COM port that maps to a device.
struct ComMapping {
    std::string port;    // "COM1"
    std::string path;    // the path as the mapping names it (a link stays a link)
    std::string origin;  // "KORDEL_COM1", "<ports.conf>, line 3", "the default for COM1"

    bool operator==(const ComMapping&) const = default;
};

struct SerialPort {
    std::string node;  // the device node (/dev/ttyUSB0); for a path udev does not know, that path
    std::string vendor, product;      // names, as the device or the USB database gives them
    std::string vendorId, productId;  // four hex digits each ("0403", "6001")
    std::string serial;               // the USB serial number
    std::string byIdPath;             // /dev/serial/by-id/... when there is one
    std::string driver;               // "ftdi_sio", "cdc_acm", "serial8250"
    bool knownToUdev = true;          // false: only a COM mapping names it
    bool exists = true;               // false: the mapped path does not exist
    std::vector<ComMapping> com;      // the COM ports that map to it, COM1 first
};

// The serial ports udev knows: tty devices with a driver behind them (virtual consoles and
// pseudo-terminals have none; a legacy UART slot without a chip is left out). Empty where udev
// cannot be reached (a container without /sys, say).
std::vector<SerialPort> UdevSerialPorts();

// Gives every port the COM ports COM1 to COM9 that map to it, comparing the final targets of
// links. A path named by KORDEL_COMn or ports.conf that none of the ports is gets a port of
// its own (knownToUdev false; exists false when it is not there); a default /dev/ttyS(n-1)
// counts only where that device is among the ports.
void AssignComPorts(std::vector<SerialPort>& ports);

// UdevSerialPorts with AssignComPorts: what `tessaro-cli ports` lists and the window's port
// dialog offers. Reads the environment and ports.conf anew at every call.
std::vector<SerialPort> ListSerialPorts();

// One line for a person: "COM1  /dev/ttyUSB0  FTDI FT232R USB UART (0403:6001)  serial
// A1234567  /dev/serial/by-id/usb-FTDI_...  driver ftdi_sio"; "-" where no COM port maps to
// it; a path udev does not know says so and where its mapping came from.
std::string DescribePort(const SerialPort& port);

}  // namespace tessaro::ports
