// A USB HID serial cable (HidSerialReport.h) read through hidapi: list the cables plugged in,
// open one at a meter's baud rate, and read the meter's bytes one at a time, as from a serial
// port, for a Protocol to consume. With a 7-bit protocol the cable hands over the parity bit
// in bit 7: call Protocol::SetParityInByte(true).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

struct hid_device_;

namespace tessaro::protocols::hid {

struct HidCableInfo {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string path;  // what Open takes
    std::string chip;  // "Hoitek HE2325U", "WCH CH9325"
    std::string manufacturer;
    std::string product;
};

// The known cables plugged in now; empty when there are none or hidapi cannot start.
std::vector<HidCableInfo> ListHidCables();

class HidCable {
  public:
    // Opens the cable at path and sets its speed; nullptr with a reason in error on failure.
    static std::unique_ptr<HidCable> Open(const std::string& path, int baud, std::string& error);
    ~HidCable();
    HidCable(const HidCable&) = delete;
    HidCable& operator=(const HidCable&) = delete;

    // The next serial byte (0..255), or -1 when none came within timeoutMs. After a read error
    // (the cable was pulled) it returns -1 at once and Failed() is true.
    int ReadByte(int timeoutMs);
    bool Failed() const { return failed_; }
    const std::string& Error() const { return error_; }

  private:
    explicit HidCable(hid_device_* device) : device_(device) {}

    hid_device_* device_;
    std::deque<std::uint8_t> pending_;
    bool failed_ = false;
    std::string error_;
};

}  // namespace tessaro::protocols::hid
