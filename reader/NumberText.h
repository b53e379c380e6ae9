// The one rule by which the program writes a number as text, and reads one back.
// Neither depends on the user's locale: "." is always the decimal separator.
#pragma once

#include <string>
#include <string_view>

namespace tessaro {

// 7 significant digits for single precision, 15 for double precision, all digits for integers.
// "-" before a negative value, one blank before any other (" 0", " .5", " 1.234568E+07").
std::string NumberText(float value);
std::string NumberText(double value);
std::string NumberText(int value);
std::string NumberText(long value);
std::string NumberText(long long value);

// The double-precision value of the number at the start of a text; 0 when there is none.
double LeadingNumber(std::string_view text);

}  // namespace tessaro
