// The topics of a meter: PREFIX/NAME/reading (every reading), PREFIX/NAME/status (retained:
// "online", or "offline" as the last will and on a clean stop), and its Home Assistant
// discovery config DISCOVERY/sensor/ID/config; and the client id of its connection.
#pragma once

#include <string>
#include <string_view>

namespace tessaro::publish {

// What is wrong with NAME or PREFIX as a part of a topic: "" when it is fine. Neither may be
// empty or hold the wildcards '+' and '#' or NUL, nor begin with '$' (the broker's own
// topics). Both may hold '/', which makes more topic levels.
std::string TopicPartProblem(std::string_view part);

struct MeterTopics {
    std::string reading;
    std::string status;
    std::string config;    // the discovery config's topic
    std::string clientId;  // of the meter's connection: PREFIX/NAME
    std::string uniqueId;  // for discovery: letters, digits, '_' and '-' only
};

// The topics of meter `name` under `prefix`, its discovery config under `discoveryPrefix`.
MeterTopics TopicsOf(std::string_view prefix, std::string_view name,
                     std::string_view discoveryPrefix);

// A text as a file name: letters, digits, '.', '_' and '-' kept (a leading '.' excepted),
// every other byte as %XX, so no name is a path, "." or "..".
std::string FileNameOf(std::string_view text);

}  // namespace tessaro::publish
