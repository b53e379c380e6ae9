// What every result of the number rules and the decoder must look like; a fuzz target aborts
// on the first result that does not.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tessaro::fuzz {

[[noreturn]] inline void Reject(std::string_view what, std::string_view text) {
    std::fprintf(stderr, "malformed %.*s: \"%.*s\"\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(text.size()), text.data());
    std::abort();
}

inline bool Digits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The text after the sign position of a NumberText: "Inf", "NaN", plain or exponent form, with
// at most `precision` significant digits and no trailing zeros after a point.
inline bool NumberBody(std::string_view body, int precision) {
    if (body == "Inf" || body == "NaN")
        return true;
    std::string_view mantissa = body;
    auto e = body.find('E');
    if (e != std::string_view::npos) {
        mantissa = body.substr(0, e);
        std::string_view exponent = body.substr(e + 1);
        if (exponent.size() < 3 || (exponent[0] != '+' && exponent[0] != '-') ||
            !Digits(exponent.substr(1)))
            return false;
        if (mantissa.empty() || mantissa[0] < '1' || mantissa[0] > '9')
            return false;
        if (mantissa.size() > 1 && mantissa[1] != '.')
            return false;
    }
    auto point = mantissa.find('.');
    std::string_view whole = mantissa.substr(0, point);
    if (point != std::string_view::npos) {
        std::string_view fraction = mantissa.substr(point + 1);
        if (!Digits(fraction) || fraction.back() == '0')
            return false;
        if (!whole.empty() && !Digits(whole))
            return false;
        if (whole == "0")
            return false;  // .5, never 0.5
    } else if (!Digits(whole)) {
        return false;
    }
    if (whole.size() > 1 && whole[0] == '0')
        return false;
    int significant = 0;
    bool started = false;
    for (char c : mantissa) {
        if (c == '.')
            continue;
        if (c != '0')
            started = true;
        if (started)
            ++significant;
    }
    return significant <= precision;
}

inline void CheckNumberText(const std::string& text, int precision) {
    if (text.size() < 2 || (text[0] != ' ' && text[0] != '-') ||
        !NumberBody(std::string_view(text).substr(1), precision) || text == "-NaN" || text == "-0")
        Reject("NumberText", text);
}

// FormatSignificant: a plain text as NumberText's (without the blank) or m E sign digits.
inline void CheckDisplayText(const std::string& text) {
    std::string_view body = text;
    if (!body.empty() && body[0] == '-')
        body.remove_prefix(1);
    if (NumberBody(body, 15))
        return;
    auto e = body.find('E');
    if (e == std::string_view::npos || !NumberBody(body.substr(0, e), 15))
        Reject("display", text);
    std::string_view exponent = body.substr(e + 1);
    if (exponent.size() < 2 || (exponent[0] != '+' && exponent[0] != '-') ||
        !Digits(exponent.substr(1)) || (exponent.size() > 2 && exponent[1] == '0'))
        Reject("display", text);
}

// A reading text: empty, unscaled (optional -, four digits with points, one blank), or a
// NumberText.
inline void CheckReading(const std::string& text) {
    if (text.empty())
        return;
    if (text.back() == ' ') {
        std::string_view body(text.data(), text.size() - 1);
        if (!body.empty() && body[0] == '-')
            body.remove_prefix(1);
        int digits = 0;
        for (std::size_t i = 0; i < body.size(); ++i) {
            if (body[i] >= '0' && body[i] <= '9') {
                ++digits;
            } else if (body[i] != '.' || i == 0 || body[i - 1] == '.') {
                Reject("reading", text);
            }
        }
        if (digits != 4 || body.back() == '.')
            Reject("reading", text);
        return;
    }
    CheckNumberText(text, 15);
}

}  // namespace tessaro::fuzz
