#include "reader/engine/NumFormat.h"

namespace tessaro::NumFormat {

std::string FormatSignificant(double, int) { return "0"; }

}  // namespace tessaro::NumFormat
