#include "app/MeterOption.h"

#include <vector>

#include "reader/MeterSearch.h"
#include "reader/protocols/Registry.h"

namespace tessaro {

cli::Take MeterName(std::string& into, bool findable) {
    return [&into, findable](const std::vector<std::string>& values) {
        if (findable && values.at(0) == kFindMeter) {
            into = std::string(kFindMeter);
            return std::string();
        }
        if (auto meter = protocols::MakeProtocol(values.at(0))) {
            into = std::string(meter->Name());
            return std::string();
        }
        std::string names;
        for (const auto& m : protocols::Meters())
            names += (names.empty() ? "" : ", ") + std::string(m.name);
        return "takes a meter name (" + names + "), not '" + values.at(0) + "'";
    };
}

cli::Option MeterOption(std::string& into, bool findable) {
    std::string help = "the meter's protocol (default " + std::string(protocols::kDefaultMeter) +
                       ", today's meter);\n'tessaro-cli meters' lists them";
    if (findable)
        help += ";\nauto tries each in turn and reads the first whose frames check out";
    return {.name = "meter", .values = {"NAME"}, .help = help, .take = MeterName(into, findable)};
}

}  // namespace tessaro
