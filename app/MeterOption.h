// --meter NAME, as every program that reads or plays a meter takes it (tessaro-cli read and
// log, tessaro, tessaro-sim): a name of protocols::Meters() or an alias of one.
#pragma once

#include <string>

#include "app/CommandLine.h"

namespace tessaro {

// --meter's Take: a meter of the list (`tessaro-cli meters`), stored by its name, or, where
// `findable`, "auto" (the meter is found on the port: reader/MeterSearch.h); any other name is
// refused with the list of names.
cli::Take MeterName(std::string& into, bool findable = false);
// The --meter option with its help text, giving its value to `into`; `findable` as above
// (the programs that read a meter; not the simulator, which plays one).
cli::Option MeterOption(std::string& into, bool findable = false);

}  // namespace tessaro
