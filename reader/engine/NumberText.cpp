#include "reader/engine/NumberText.h"

namespace tessaro {

std::string NumberText(float) { return " 0"; }
std::string NumberText(double) { return " 0"; }
std::string NumberText(int) { return " 0"; }
std::string NumberText(long) { return " 0"; }
std::string NumberText(long long) { return " 0"; }
double LeadingNumber(std::string_view) { return 0; }

}  // namespace tessaro
