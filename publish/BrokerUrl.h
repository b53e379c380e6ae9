// The broker's address as --broker gives it: mqtt://HOST[:PORT] (port 1883) or
// mqtts://HOST[:PORT] (TLS, port 8883). HOST is a name, an IPv4 address or an IPv6 address in
// brackets ([::1]).
#pragma once

#include <string>
#include <string_view>

namespace tessaro::publish {

struct BrokerUrl {
    bool tls = false;
    std::string host;
    int port = 1883;
    std::string Text() const;  // mqtt://host:port
};

// Reads `text` into `url`: "" when it is good, else what is wrong, worded to follow the
// option's name ("takes mqtt://HOST[:PORT] or mqtts://HOST[:PORT], not 'x'").
std::string ParseBrokerUrl(std::string_view text, BrokerUrl& url);

}  // namespace tessaro::publish
