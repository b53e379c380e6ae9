// --meter NAME, as every program that reads or plays a meter takes it (tessaro-cli read and
// log, tessaro, tessaro-sim): a name of protocols::Meters() or an alias of one.
#pragma once

#include <string>

#include "app/CommandLine.h"

namespace tessaro {

// --meter's Take: a meter of the list (`tessaro-cli meters`), stored by its name; any other
// name is refused with the list of names.
cli::Take MeterName(std::string& into);
// The --meter option with its help text, giving its value to `into`.
cli::Option MeterOption(std::string& into);

}  // namespace tessaro
