#include "reader/NumberText.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

// Every conversion here is std::to_chars / std::from_chars, which never read LC_NUMERIC.

namespace tessaro {
namespace {

// Writes a finite value rounded to `precision` significant digits by the rules of NumberText:
// plain when the decimal exponent e of the rounded value satisfies -4 <= e < precision,
// otherwise d.dddE+XX; "-" before negatives, a blank before the rest. An infinity, which has
// no digits to round, is " Inf" or "-Inf", and NaN is " NaN"; LeadingNumber reads those as 0.
template <typename Float>
std::string FormatFloat(Float value, int precision) {
    if (std::isnan(value))
        return " NaN";
    if (std::isinf(value))
        return value < 0 ? "-Inf" : " Inf";

    // Scientific form d.ddd...e+XX, correctly rounded to `precision` digits.
    char buf[64];
    auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision - 1);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));

    bool negative = false;
    if (!sci.empty() && sci.front() == '-') {
        negative = true;
        sci.remove_prefix(1);
    }
    std::size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.')
            digits += c;
    int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());

    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    if (digits == "0")
        return " 0";  // zero, negative zero included

    std::string out(1, negative ? '-' : ' ');
    if (exponent >= -4 && exponent < precision) {
        if (exponent < 0) {
            out += '.';
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            auto intDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= intDigits) {
                out += digits;
                out.append(intDigits - digits.size(), '0');
            } else {
                out += digits.substr(0, intDigits);
                out += '.';
                out += digits.substr(intDigits);
            }
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        out += exponent < 0 ? '-' : '+';
        int magnitude = std::abs(exponent);
        if (magnitude < 10)
            out += '0';
        out += std::to_string(magnitude);
    }
    return out;
}

template <typename Int>
std::string FormatInteger(Int value) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    std::string out(buf, res.ptr);
    return value < 0 ? out : " " + out;
}

bool IsSkipped(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string NumberText(float value) {
    return FormatFloat(value, 7);
}
std::string NumberText(double value) {
    return FormatFloat(value, 15);
}
std::string NumberText(int value) {
    return FormatInteger(value);
}
std::string NumberText(long value) {
    return FormatInteger(value);
}
std::string NumberText(long long value) {
    return FormatInteger(value);
}

// Reads [sign] digits [. digits] [E|D [sign] digits] from the start of the text, skipping blanks,
// tabs and line feeds wherever they stand. A number beyond the double range saturates to
// +/-DBL_MAX (so "1E999" is the largest double, not an infinity); one too small for it gives 0.
double LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    auto peek = [&]() -> char {
        while (i < text.size() && IsSkipped(text[i]))
            ++i;
        return i < text.size() ? text[i] : '\0';
    };

    bool negative = false;
    if (char c = peek(); c == '+' || c == '-') {
        negative = c == '-';
        ++i;
    }

    std::string mantissa;  // the digits with at most one '.'
    bool anyDigit = false;
    bool point = false;
    // Decimal position of the first significant digit, to tell overflow from underflow.
    long long magnitude = 0;
    bool significant = false;
    for (char c = peek(); IsDigit(c) || (c == '.' && !point); c = peek()) {
        if (c == '.') {
            point = true;
        } else {
            anyDigit = true;
            if (c != '0')
                significant = true;
            if (!point && significant)
                ++magnitude;
            if (point && !significant)
                --magnitude;
        }
        // Leading zeros carry no value; dropping them keeps the text short.
        if (c != '0' || significant || point)
            mantissa += c;
        ++i;
    }
    if (!anyDigit || !significant)
        return 0.0;

    long long exponent = 0;
    if (char c = peek(); c == 'E' || c == 'e' || c == 'D' || c == 'd') {
        std::size_t save = i;
        ++i;
        bool expNegative = false;
        if (char s = peek(); s == '+' || s == '-') {
            expNegative = s == '-';
            ++i;
        }
        bool expDigit = false;
        for (char d = peek(); IsDigit(d); d = peek()) {
            expDigit = true;
            // Saturate: anything past a million decimal places is out of range either way.
            if (exponent < 1000000)
                exponent = exponent * 10 + (d - '0');
            ++i;
        }
        if (expNegative)
            exponent = -exponent;
        if (!expDigit) {
            i = save;
            exponent = 0;
        }
    }

    if (magnitude + exponent > 400)
        return negative ? -DBL_MAX : DBL_MAX;
    if (magnitude + exponent < -400)
        return 0.0;

    std::string number = mantissa + "e" + std::to_string(exponent);
    double value = 0;
    auto res = std::from_chars(number.data(), number.data() + number.size(), value,
                               std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        value = magnitude + exponent > 0 ? DBL_MAX : 0.0;
    } else if (res.ec != std::errc() || std::isinf(value)) {
        value = DBL_MAX;
    }
    return negative ? -value : value;
}

}  // namespace tessaro
