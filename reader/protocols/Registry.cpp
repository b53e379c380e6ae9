#include "reader/protocols/Registry.h"

#include <functional>
#include <string>

#include "reader/protocols/AsciiD.h"
#include "reader/protocols/Es519xx.h"
#include "reader/protocols/Fs9922.h"
#include "reader/protocols/Lcd14.h"
#include "reader/protocols/Ut71x.h"

namespace tessaro::protocols {
namespace {

struct Entry {
    std::function<std::unique_ptr<Protocol>()> make;
    std::unique_ptr<Protocol> sample;  // for the name and description
};

const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = [] {
        std::vector<std::function<std::unique_ptr<Protocol>()>> makers = {
            [] { return std::make_unique<Lcd14>(); },
            [] { return std::make_unique<Fs9922>(); },
            [] { return std::make_unique<Es519xx>(19200); },
            [] { return std::make_unique<Es519xx>(2400); },
            [] { return std::make_unique<AsciiD>(1200); },
            [] { return std::make_unique<AsciiD>(600); },
            [] { return std::make_unique<Ut71x>(); },
        };
        std::vector<Entry> list;
        for (auto& make : makers)
            list.push_back({make, make()});
        return list;
    }();
    return entries;
}

}  // namespace

const std::vector<MeterInfo>& Meters() {
    static const std::vector<MeterInfo> meters = [] {
        std::vector<MeterInfo> list;
        for (const auto& e : Entries())
            list.push_back({e.sample->Name(), e.sample->Description()});
        return list;
    }();
    return meters;
}

std::unique_ptr<Protocol> MakeProtocol(std::string_view name) {
    if (name == "ascii-d-1200")
        name = "ascii-d";
    for (const auto& e : Entries())
        if (e.sample->Name() == name)
            return e.make();
    return nullptr;
}

}  // namespace tessaro::protocols
