#include "publish/BrokerUrl.h"

#include <charconv>

namespace tessaro::publish {

std::string BrokerUrl::Text() const {
    const bool v6 = host.find(':') != std::string::npos;
    return std::string(tls ? "mqtts://" : "mqtt://") + (v6 ? "[" + host + "]" : host) + ":" +
           std::to_string(port);
}

std::string ParseBrokerUrl(std::string_view text, BrokerUrl& url) {
    const std::string bad =
        "takes mqtt://HOST[:PORT] or mqtts://HOST[:PORT], not '" + std::string(text) + "'";
    BrokerUrl parsed;
    std::string_view rest = text;
    if (rest.starts_with("mqtt://")) {
        rest.remove_prefix(7);
    } else if (rest.starts_with("mqtts://")) {
        rest.remove_prefix(8);
        parsed.tls = true;
        parsed.port = 8883;
    } else {
        return bad;
    }
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);  // mqtt://host/ as a browser writes it
    std::string_view portText;
    if (rest.starts_with("[")) {
        const auto close = rest.find(']');
        if (close == std::string_view::npos)
            return bad;
        parsed.host = std::string(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return bad;
            portText = rest.substr(1);
            if (portText.empty())
                return bad;
        }
    } else {
        const auto colon = rest.find(':');
        parsed.host = std::string(rest.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = rest.substr(colon + 1);
            if (portText.empty())
                return bad;
        }
    }
    if (parsed.host.empty() || parsed.host.find_first_of("/?#@ \t") != std::string::npos)
        return bad;
    if (!portText.empty()) {
        int port = 0;
        const auto [end, error] =
            std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (error != std::errc() || end != portText.data() + portText.size() || port < 1 ||
            port > 65535)
            return bad;
        parsed.port = port;
    }
    url = parsed;
    return {};
}

}  // namespace tessaro::publish
