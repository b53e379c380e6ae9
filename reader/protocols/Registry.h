// The meters this program can read, by name: what `--meter NAME`, Options > Meter… and the
// `meters` listing offer.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "reader/protocols/Protocol.h"

namespace tessaro::protocols {

struct MeterInfo {
    std::string_view name;
    std::string_view description;
};

// Every protocol in listing order, the default (today's meter, "lcd14") first.
const std::vector<MeterInfo>& Meters();

// A fresh protocol for a name from Meters() (or an accepted alias such as "ascii-d-1200");
// nullptr for an unknown name. Each call makes an independent instance with its own sync state.
std::unique_ptr<Protocol> MakeProtocol(std::string_view name);

constexpr std::string_view kDefaultMeter = "lcd14";

}  // namespace tessaro::protocols
