// Home Assistant's MQTT discovery: one retained sensor config per meter on
// DISCOVERY/sensor/ID/config, which makes the meter a sensor with its unit, its device class
// and the meter's status topic as its availability.
#pragma once

#include <string>
#include <string_view>

#include "publish/Topics.h"

namespace tessaro::publish {

// Home Assistant's device class of a sensor in this base unit: "voltage" (V), "current" (A),
// "frequency" (Hz), "temperature" (°C, °F), "signal_strength" (dBm); "" for a unit it has no
// class for (Ω, F, %, hFE), whose sensor then has none, as Home Assistant refuses unknown
// classes.
std::string_view DeviceClassOf(std::string_view unit);

// The config of meter `name` (its topics in `topics`) read as `meter` (the protocol's name),
// its readings in `unit` ("" while the meter shows none).
std::string DiscoveryConfig(const MeterTopics& topics, std::string_view name,
                            std::string_view meter, std::string_view unit);

}  // namespace tessaro::publish
