#include "publish/Discovery.h"

#include "publish/Json.h"

namespace tessaro::publish {

std::string_view DeviceClassOf(std::string_view unit) {
    if (unit == "V")
        return "voltage";
    if (unit == "A")
        return "current";
    if (unit == "Hz")
        return "frequency";
    if (unit == "°C" || unit == "°F")
        return "temperature";
    if (unit == "dBm")
        return "signal_strength";
    return {};
}

std::string DiscoveryConfig(const MeterTopics& topics, std::string_view name,
                            std::string_view meter, std::string_view unit) {
    std::string json = "{\"name\":";
    AppendJsonString(json, name);
    json += ",\"unique_id\":";
    AppendJsonString(json, topics.uniqueId);
    json += ",\"object_id\":";
    AppendJsonString(json, topics.uniqueId);
    json += ",\"state_topic\":";
    AppendJsonString(json, topics.reading);
    // A reading without a value (OL, no frame) renders "None": the sensor's state is unknown.
    json += ",\"value_template\":\"{{ value_json.value }}\"";
    json += ",\"json_attributes_topic\":";
    AppendJsonString(json, topics.reading);
    if (!unit.empty()) {
        json += ",\"unit_of_measurement\":";
        AppendJsonString(json, unit);
    }
    if (const auto deviceClass = DeviceClassOf(unit); !deviceClass.empty()) {
        json += ",\"device_class\":";
        AppendJsonString(json, deviceClass);
    }
    json += ",\"state_class\":\"measurement\"";
    json += ",\"availability_topic\":";
    AppendJsonString(json, topics.status);
    json += ",\"payload_available\":\"online\",\"payload_not_available\":\"offline\"";
    json += ",\"device\":{\"identifiers\":[";
    AppendJsonString(json, topics.uniqueId);
    json += "],\"name\":";
    AppendJsonString(json, name);
    json += ",\"model\":";
    AppendJsonString(json, meter);
    json += ",\"manufacturer\":\"Tessaro\"}}";
    return json;
}

}  // namespace tessaro::publish
