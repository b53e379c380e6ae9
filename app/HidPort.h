// A USB HID serial cable (HE2325U / CH9325, reader/protocols/hid/) as the port the live loop
// reads: the KORDEL functions with the port's bytes taken from the cable instead of a serial
// device. `tessaro-cli ports` lists the cables plugged in as HID1, HID2, ...; `tessaro-cli read
// --port HIDn` reads through the n-th. The clock stays KORDEL's. The cables only receive: a
// request to a polled meter goes nowhere (SENDSTRING keeps its default).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "reader/Interfaces.h"

namespace tessaro {

// Where the bytes come from: a cable opened at a speed, one byte at a time.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // The next byte (0..255), or -1 when none came within timeoutMs (at once after the cable
    // was pulled).
    virtual int ReadByte(int timeoutMs) = 0;
};

// Opens the source at a baud rate; nullptr with the reason in error when it cannot.
using OpenByteSource = std::function<std::unique_ptr<ByteSource>(int baud, std::string& error)>;

class HidPortKordel : public KordelFunctions {
  public:
    HidPortKordel(KordelFunctions& clock, OpenByteSource open);

    // Opens the source at the baud rate of the settings text's mode ("COM1:19200,O,7,1": the
    // device name is the cable's, whatever it says); 1, or 0 with the reason in Error(). An
    // open source is closed first, as OPENCOM closes an open port.
    int OPENCOM(const std::string& settings) override;
    // A byte, or -1 after the port's read time-out of 100 ms (at once with no cable open).
    int READBYTE() override;
    void CLOSECOM() override;
    void TIMEINIT() override { clock_.TIMEINIT(); }
    std::int32_t TIMEREAD() override { return clock_.TIMEREAD(); }

    const std::string& Error() const { return error_; }

  private:
    KordelFunctions& clock_;
    OpenByteSource open_;
    std::unique_ptr<ByteSource> source_;
    std::string error_;
};

// "HID1" to "HID9" (any letter case, upper-cased in place): true, with the cable's index from 0.
bool IsHidPortName(std::string& name, int& index);

}  // namespace tessaro
