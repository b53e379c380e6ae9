// Module NumFormat: the short display text of a number with n significant digits.
#pragma once

#include <string>

namespace tessaro::NumFormat {

std::string FormatSignificant(double x, int n);

}  // namespace tessaro::NumFormat
