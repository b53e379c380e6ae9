// Where the reader reports the result of every READBYTE: the byte monitor (txtLink in the
// window). The reader only hands the value over; the monitor decides when and how to show it.
#pragma once

#include <string>

namespace tessaro {

class ByteMonitor {
  public:
    virtual ~ByteMonitor() = default;
    // A READBYTE result: 0..255 for a byte, -1 for a time-out.
    virtual void ShowByte(int value) = 0;
};

// The byte monitor's text of a READBYTE result: upper-case hex of the 16-bit value, no leading
// zeros (1A, 5, FFFF for a time-out).
std::string ByteMonitorText(int value);

// The hex digit of a nibble (0..15): '0'..'9', 'A'..'F'. The one digit table of the reader.
char HexDigit(int nibble);

}  // namespace tessaro
