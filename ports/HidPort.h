// USB HID serial cables (HE2325U, CH9325: reader/protocols/hid/) as ports of the live loop,
// beside the library's serial ports. A settings text that names HID1 to HID9
// ("HID1:19200,O,7,1"), or names a COM port that KORDEL_COMn or ports.conf maps to HIDn
// (COM1=HID1), reads the n-th cable plugged in, in the order `tessaro-cli ports` lists them, at
// the settings' speed; every other settings text goes to the library. Every open lists the
// cables anew, so a cable pulled and plugged in again (under another /dev/hidraw node) opens
// again under the same HIDn. A pulled cable reads as a device gone (LastErrorText says
// "device gone"), so the live loop closes it and opens it again once it is back, as it does
// with a serial adapter (form/LivePort.h). The cables only receive: SENDSTRING sends nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/HidPort.h"
#include "ports/SerialPorts.h"
#include "reader/Interfaces.h"

namespace tessaro::ports {

// Where a cable's bytes come from once it is open.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // The next byte (0..255), or -1 when none came within timeoutMs (at once once Gone()).
    virtual int ReadByte(int timeoutMs) = 0;
    // True once a read failed because the cable went away; Why() then says what happened.
    virtual bool Gone() const { return false; }
    virtual std::string Why() const { return {}; }
};

struct HidCableEntry {
    std::string path;     // what open takes (/dev/hidraw3)
    std::string product;  // as the cable names itself, with its ids: "WCH USB HID (1a86:e008)"
    std::string chip;     // "WCH CH9325"
};

// The COM ports (COM1 to COM9) that KORDEL_COMn or ports.conf map to the cable HIDn, with
// where each mapping comes from.
std::vector<ComMapping> ComPortsOfCable(const std::string& cable);

// One line for a person, as `tessaro-cli ports` lists a cable: "HID1  /dev/hidraw3  WCH USB
// HID (1a86:e008)  HID serial cable, WCH CH9325", with the COM ports mapped to it at its end.
std::string DescribeCable(std::size_t index, const HidCableEntry& cable);

// The cables of a machine: the list of those plugged in, and the open of one at a speed
// (nullptr with the reason in `error` when it cannot be opened).
struct HidCables {
    std::function<std::vector<HidCableEntry>()> list;
    std::function<std::unique_ptr<ByteSource>(const std::string& path, int baud,
                                              std::string& error)>
        open;
};

// This machine's cables through hidapi; in a build without hidapi none are listed, and an
// open says that this build reads none.
HidCables MachineHidCables();

// The HID cable that a settings text's port (its first four characters) reads: "HID1" for
// "HID1:..." or for "COM1:..." with COM1 mapped to HID1; empty for any other.
std::string HidCableOf(const std::string& settings);

// One cable at a time as the KORDEL functions; the clock stays the library's.
class HidPortKordel : public KordelFunctions {
  public:
    HidPortKordel(KordelFunctions& clock, HidCables cables);

    // Opens the cable that the settings text's port names (HIDn, first four characters) at
    // the baud rate of its mode ("HID1:19200,O,7,1"); 1, or 0 with the reason in Error().
    int OPENCOM(const std::string& settings) override;
    // The same with the cable named apart: `port` is how the settings text names it (COM1,
    // mapped to `cable`), for the reasons.
    int Open(const std::string& cable, const std::string& settings);
    // A byte, or -1 after the port's read time-out of 100 ms (at once with no cable open, or
    // a cable pulled). With 7 data bits and a parity the cable hands over the parity bit in
    // bit 7: it is checked and removed, and a character whose parity is wrong keeps bit 7 set,
    // which a 7-bit meter protocol takes as line noise.
    int READBYTE() override;
    void CLOSECOM() override;
    void TIMEINIT() override { clock_.TIMEINIT(); }
    std::int32_t TIMEREAD() override { return clock_.TIMEREAD(); }
    // Why the last open failed, or that the open cable went away ("HID1 (/dev/hidraw3): device
    // gone: ..."); empty otherwise.
    std::string LastErrorText() override { return Error(); }

    const std::string& Error() const;

  private:
    KordelFunctions& clock_;
    HidCables cables_;
    std::unique_ptr<ByteSource> source_;
    std::string name_;  // "HID1 (/dev/hidraw3)", or "COM1 (HID1, /dev/hidraw3)"
    char parity_ = 'N';
    int dataBits_ = 8;
    std::string error_;
    mutable std::string gone_;
};

// The library, with the settings texts that name a HID cable (HidCableOf) read through that
// cable instead: what the window and tessaro-cli read and log open their port with.
class CableOrSerialKordel : public KordelFunctions {
  public:
    CableOrSerialKordel(KordelFunctions& library, HidCables cables);

    // An open port or cable is closed first, as OPENCOM closes an open port.
    int OPENCOM(const std::string& settings) override;
    int READBYTE() override;
    void CLOSECOM() override;
    void TIMEINIT() override { library_.TIMEINIT(); }
    std::int32_t TIMEREAD() override { return library_.TIMEREAD(); }
    std::string LastErrorText() override;
    int SENDSTRING(const std::string& text) override;

    // True while the last open went to a cable.
    bool ThroughCable() const { return throughCable_; }

  private:
    KordelFunctions& library_;
    HidPortKordel cable_;
    bool throughCable_ = false;
};

}  // namespace tessaro::ports
