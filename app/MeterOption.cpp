#include "app/MeterOption.h"

#include <vector>

#include "reader/protocols/Registry.h"

namespace tessaro {

cli::Take MeterName(std::string& into) {
    return [&into](const std::vector<std::string>& values) {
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

cli::Option MeterOption(std::string& into) {
    return {.name = "meter",
            .values = {"NAME"},
            .help = "the meter's protocol (default " + std::string(protocols::kDefaultMeter) +
                    ", today's meter);\n'tessaro-cli meters' lists them",
            .take = MeterName(into)};
}

}  // namespace tessaro
