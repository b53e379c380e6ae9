#include "reader/NumFormat.h"

#include <cmath>
#include <string>

#include "reader/NumberText.h"

namespace tessaro::NumFormat {
namespace {

// Nearest integer, halves to the even neighbour.
double RoundHalfEven(double v) {
    double floor = std::floor(v);
    double diff = v - floor;
    if (diff > 0.5)
        return floor + 1;
    if (diff < 0.5)
        return floor;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

std::string PlainText(double x) {
    std::string text = NumberText(x);
    if (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    return text;
}

}  // namespace

// The plain text when it is shorter than n characters or no longer than the exponent form,
// otherwise the exponent form with n significant digits. An infinity or NaN has no exponent
// form: its plain text ("Inf", "-Inf", "NaN") is the result.
std::string FormatSignificant(double x, int n) {
    std::string plain = PlainText(x);
    if (static_cast<int>(plain.size()) < n)
        return plain;
    if (!std::isfinite(x) || x == 0)
        return plain;

    double e = RoundHalfEven(std::log(std::fabs(x)) / std::log(10.0));
    double m = x / std::pow(10.0, e);
    double scale = std::pow(10.0, n - 1);
    // The mantissa stays below 3.2 in magnitude, so k fits 32 bits for every digit count the
    // program uses; it is kept as a double so that larger counts cannot overflow.
    double k = RoundHalfEven(m * scale);
    double q = k / scale;
    if (!std::isfinite(q))
        return plain;

    int exponent = static_cast<int>(e);
    std::string t = PlainText(q) + "E" + (exponent < 0 ? "-" : "+") +
                    std::to_string(exponent < 0 ? -exponent : exponent);
    return t.size() < plain.size() ? t : plain;
}

}  // namespace tessaro::NumFormat
