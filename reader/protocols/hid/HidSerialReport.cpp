// Sources: heha's page "HID based USB<->Serial converter" (HOITEK HE2325U, USB IDs 04FA:2490 and,
// for the newer chip, 1A86:E008; 8-byte reports on the interrupt endpoint); Patrik Falk's notes
// on the UNI-T UT61 USB cable (the SET_REPORT request that sets the speed; input reports
// "f0" for no data and "f1" followed by one character).
#include "reader/protocols/hid/HidSerialReport.h"

namespace tessaro::protocols::hid {
namespace {

constexpr KnownCable kCables[] = {
    {0x04FA, 0x2490, "Hoitek HE2325U"},
    {0x1A86, 0xE008, "WCH CH9325"},
};

}  // namespace

std::span<const KnownCable> KnownCables() {
    return kCables;
}

const KnownCable* FindKnownCable(std::uint16_t vendorId, std::uint16_t productId) {
    for (const auto& cable : kCables)
        if (cable.vendorId == vendorId && cable.productId == productId)
            return &cable;
    return nullptr;
}

std::optional<std::vector<std::uint8_t>> UnpackReport(std::span<const std::uint8_t> report) {
    if (report.empty() || (report[0] & 0xF8) != 0xF0)
        return std::nullopt;
    std::size_t count = report[0] & 0x07;
    if (1 + count > report.size())
        return std::nullopt;
    return std::vector<std::uint8_t>(report.begin() + 1, report.begin() + 1 + count);
}

std::array<std::uint8_t, 6> BaudFeatureReport(int baud) {
    auto b = static_cast<std::uint32_t>(baud);
    return {0x00,
            static_cast<std::uint8_t>(b & 0xFF),
            static_cast<std::uint8_t>(b >> 8 & 0xFF),
            static_cast<std::uint8_t>(b >> 16 & 0xFF),
            static_cast<std::uint8_t>(b >> 24 & 0xFF),
            0x03};
}

}  // namespace tessaro::protocols::hid
