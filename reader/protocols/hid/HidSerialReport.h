// USB HID "serial" cables (Hoitek HE2325U, WCH CH9325 and their clones, shipped with many
// UNI-T and other meters): the meter's serial bytes arrive in 8-byte HID input reports, and
// the line speed is set with one feature report. This part is pure: report bytes in, serial
// bytes out, so it is tested without hardware; HidCable.h does the USB side through hidapi.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tessaro::protocols::hid {

struct KnownCable {
    std::uint16_t vendorId;
    std::uint16_t productId;
    std::string_view chip;
};

// The cables this program recognises: 04FA:2490 (Hoitek HE2325U) and 1A86:E008 (WCH CH9325).
std::span<const KnownCable> KnownCables();
const KnownCable* FindKnownCable(std::uint16_t vendorId, std::uint16_t productId);

// The serial bytes of one input report: byte 0 is F0h plus the count (0..7), the data follow.
// Nothing when the report is not of that form (wrong marker, a count past the report's end).
// A report with count 0 gives an empty list: the line was quiet.
std::optional<std::vector<std::uint8_t>> UnpackReport(std::span<const std::uint8_t> report);

// The feature report that sets the cable's line speed, report id 0 first: the baud rate as a
// 32-bit little-endian number, then 03h.
std::array<std::uint8_t, 6> BaudFeatureReport(int baud);

}  // namespace tessaro::protocols::hid
