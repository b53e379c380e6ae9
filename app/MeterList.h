// The meters one command reads at once (tessaro-cli read, log and publish): up to eight, each
// given by --port as [NAME=]PORT[,meter=METER] or read from a --meters file. A meter has a name
// (what its lines start with; the port as given by default), its port (COM1 to COM9, HIDn where
// the command reads USB HID cables, or a device path mapped to a free COM port for the run), its
// protocol, and its own correction.
//
// A --meters file holds one meter a line, in --port's form with the correction added:
//
//   # name=port[,meter=METER][,a=A][,b=B]
//   bench1=/dev/ttyUSB0,meter=fs9922
//   bench2=COM3,a=1000,b=-0.5
//   name=bench4,port=COM4,meter=ut71x     (a line of keys: it starts with name= or port=)
//
// or an INI section per meter (the section's name is the meter's, unless a key name gives
// another), with the keys port (which it needs), name, meter, a and b:
//
//   [bench3]
//   port = /dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0
//   meter = es519xx-19200
//   a = 1000
//
// Blank lines and lines that start with # or ; are comments. An unknown key, a duplicate name or
// port, a ninth meter or a line of neither form is a usage error naming the file and line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace tessaro {

struct MeterSpec {
    std::string name;    // the meter's name in its lines; the port as given when none is
    std::string port;    // COM1 to COM9, or HID1 to HID9, upper-cased
    std::string device;  // a device path given for the port; empty for a port name
    std::string meter;   // its protocol, a name of protocols::Meters(); empty: the command's
    bool cook = false;   // its own correction y = a * x + b (from a --meters file)
    std::string cookA = "1";
    std::string cookB = "0";
    std::string origin;  // where it was given, for messages: "--port b=COM2", "FILE:3"
};

class MeterList {
  public:
    static constexpr std::size_t kMaxMeters = 8;

    // `hid`: the command reads USB HID cables too (HIDn).
    explicit MeterList(bool hid = false) : hid_(hid) {}

    // --port's Take: one meter, [NAME=]PORT[,meter=METER]; refused (a usage error) when it is
    // malformed, its name or port is taken, or it would be the ninth.
    cli::Take PortTake();
    // --meters' Take: the meters of the file, in its order.
    cli::Take FileTake();

    // One meter from a --port value (or a line of a file, with `correction`); the empty text,
    // else what is wrong.
    std::string Add(const std::string& value, const std::string& origin, bool correction = false);
    // One meter from a line of keys, name=NAME,port=PORT[,meter=METER][,a=A][,b=B].
    std::string AddKeys(const std::string& line, const std::string& origin);
    // The meters of a --meters file; the empty text, else what is wrong ("FILE:LINE: ...").
    std::string AddFile(const std::string& path);

    // After the command line: a meter without its own protocol or correction takes the
    // command's (--meter, --cook), and every device path is given a COM port that no meter
    // names (the one meter keeps COM1, as a single --port PATH always did). Once.
    void Complete(const std::string& meter, bool cook, const std::string& cookA,
                  const std::string& cookB);
    // Maps each device path to its COM port for this process (KORDEL_COMn); false with the
    // variable that could not be set.
    bool MapDevices(std::string& why) const;

    const std::vector<MeterSpec>& Meters() const { return meters_; }
    std::size_t Size() const { return meters_.size(); }
    bool Empty() const { return meters_.empty(); }

  private:
    // The meters of a file's text (its path for the messages).
    std::string AddFileText(const std::string& path, const std::string& text);
    std::string Check(const MeterSpec& spec) const;

    bool hid_;
    std::vector<MeterSpec> meters_;
};

}  // namespace tessaro
