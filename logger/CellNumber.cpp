// How the .xlsx spreadsheet reads a pasted cell: as a number when the whole text is one.
#include <charconv>
#include <string>

#include "logger/XlsxModel.h"

namespace tessaro::spreadsheet::xlsx {

// Blanks around the number; an optional sign; digits with at most one decimal separator ("."
// or ",", so that texts copied with the decimal-comma option read as numbers too) and at
// least one digit; an optional exponent E or e, with optional sign and digits.
std::optional<double> CellNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A digit or the separator must come first: no second sign, no "inf" or "nan".
    if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '.' ||
                          text.front() == ','))
        return std::nullopt;
    char buffer[64];
    if (text.size() >= sizeof buffer)
        return std::nullopt;
    std::size_t n = 0;
    bool separator = false;
    for (char c : text) {
        if (c == ',' || c == '.') {
            if (separator)
                return std::nullopt;
            separator = true;
            c = '.';
        }
        buffer[n++] = c;
    }
    double value = 0;
    auto [end, error] = std::from_chars(buffer, buffer + n, value, std::chars_format::general);
    if (error != std::errc() || end != buffer + n)
        return std::nullopt;
    // "." alone, or a mantissa of no digit before an exponent (".E5"), is no number.
    const std::string_view number(buffer, n);
    if (number.substr(0, number.find_first_of("eE")).find_first_of("0123456789") ==
        std::string_view::npos)
        return std::nullopt;
    return negative ? -value : value;
}

}  // namespace tessaro::spreadsheet::xlsx
