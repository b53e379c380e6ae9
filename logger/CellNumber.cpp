// How the .xlsx spreadsheet reads a pasted cell: as a number when the whole text is one.
#include <charconv>
#include <string>

#include "logger/XlsxModel.h"

namespace tessaro::spreadsheet::xlsx {

// Blanks around the number; an optional sign; digits with at most one decimal separator ("."
// or ",", so that texts copied with the decimal-comma option read as numbers too) and at
// least one digit; an optional exponent E or e, with optional sign and digits.
std::optional<double> CellNumber(const std::string& text) {
    std::size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    while (n > i && text[n - 1] == ' ')
        --n;
    std::string plain;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            plain += '-';
        ++i;
    }
    int digits = 0;
    bool separator = false;
    plain += '0';
    for (; i < n; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            plain += c;
            ++digits;
        } else if ((c == '.' || c == ',') && !separator) {
            plain += '.';
            separator = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        plain += 'e';
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        int exponentDigits = 0;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++exponentDigits)
            plain += text[i];
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size())
        return std::nullopt;
    return value;
}

}  // namespace tessaro::spreadsheet::xlsx
