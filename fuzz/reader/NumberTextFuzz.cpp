// NumberText and FormatSignificant over arbitrary doubles and singles (infinities, NaN and
// subnormals included) and digit counts 2 to 17.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/reader/WellFormed.h"
#include "reader/NumFormat.h"
#include "reader/NumberText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaro;
    if (size < 13)
        return 0;
    double d;
    float f;
    std::memcpy(&d, data, sizeof d);
    std::memcpy(&f, data + 8, sizeof f);
    int n = 2 + data[12] % 16;

    fuzz::CheckNumberText(NumberText(d), 15);
    fuzz::CheckNumberText(NumberText(f), 7);
    long long i;
    std::memcpy(&i, data, sizeof i);
    fuzz::CheckNumberText(NumberText(i), 20);

    std::string display = NumFormat::FormatSignificant(d, n);
    fuzz::CheckDisplayText(display);
    std::string plain = NumberText(d).substr(NumberText(d)[0] == ' ' ? 1 : 0);
    if (display.size() > plain.size())
        fuzz::Reject("longer than plain", display);
    if (std::isfinite(d)) {
        double shown = LeadingNumber(display);  // the exponent form reads back as a number too
        if (!std::isfinite(shown))
            fuzz::Reject("display value", display);
    }
    return 0;
}
