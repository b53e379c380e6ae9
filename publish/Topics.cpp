#include "publish/Topics.h"

namespace tessaro::publish {
namespace {

bool IsPlain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string TopicPartProblem(std::string_view part) {
    if (part.empty())
        return "is empty";
    if (part.find('\0') != std::string_view::npos)
        return "holds a NUL character";
    if (part.find_first_of("+#") != std::string_view::npos)
        return "holds an MQTT wildcard ('+' or '#')";
    if (part.front() == '$')
        return "begins with '$' (the broker's own topics)";
    return {};
}

MeterTopics TopicsOf(std::string_view prefix, std::string_view name,
                     std::string_view discoveryPrefix) {
    MeterTopics topics;
    const std::string base = std::string(prefix) + "/" + std::string(name);
    topics.reading = base + "/reading";
    topics.status = base + "/status";
    topics.clientId = base;
    // Home Assistant's ids take letters, digits, '_' and '-': anything else becomes '_'.
    std::string id;
    for (char c : base)
        id.push_back(IsPlain(c) || c == '-' ? c : '_');
    topics.uniqueId = id;
    topics.config = std::string(discoveryPrefix) + "/sensor/" + id + "/config";
    return topics;
}

std::string FileNameOf(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsPlain(c) || c == '_' || c == '-' || (c == '.' && i > 0)) {
            name.push_back(c);
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        name.push_back('%');
        name.push_back(kHex[byte >> 4]);
        name.push_back(kHex[byte & 0xF]);
    }
    return name;
}

}  // namespace tessaro::publish
