// LeadingNumber over arbitrary text: always a finite value, and NumberText writes it back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/reader/WellFormed.h"
#include "reader/NumberText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    double value = tessaro::LeadingNumber(text);
    if (!std::isfinite(value))
        tessaro::fuzz::Reject("LeadingNumber of", text);
    std::string written = tessaro::NumberText(value);
    tessaro::fuzz::CheckNumberText(written, 15);
    double back = tessaro::LeadingNumber(written);
    if (std::fabs(back - value) > std::fabs(value) * 1e-14)
        tessaro::fuzz::Reject("round trip", written);
    return 0;
}
