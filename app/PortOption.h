// --port of every program: a port name COMn, or a device path (/dev/ttyUSB0,
// /dev/serial/by-id/...) that the run maps to a COM port. The mapping goes through the
// environment variable KORDEL_COMn, which the library reads at every open and puts first, so
// the library's reasons then name the path; ports.conf stays as it is.
#pragma once

#include <string>

#include "app/CommandLine.h"

namespace tessaro {

// Upper-cases a port name given on the command line ("com3" becomes "COM3"); true when it then
// names COM1 to COMlast.
bool IsPortName(std::string& port, char last = '9');

// A value with a "/" in it is a device path.
bool IsDevicePath(const std::string& value);

// --port's Take: a port name COM1 to COMlast, stored upper-cased in `port` (device cleared), or
// a device path, stored in `device` with `port` set to COM1 (the port it is mapped to). On
// Windows, whose library maps no paths, a port name only.
cli::Take PortOrDevice(std::string& port, std::string& device, char last = '9');

// Maps `port` to `device` for this process and the programs it starts (KORDEL_<port>); nothing
// when device is empty. False when the environment could not be changed.
bool MapPortToDevice(const std::string& port, const std::string& device);

}  // namespace tessaro
