// The cells of a sheet's pasted texts, row by row in row order, as the file needs them: each
// line of a text is one row, each TAB-separated field one column; where pastes overlap the
// later one wins, and an empty field clears the cell.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "logger/XlsxModel.h"

namespace tessaro::spreadsheet::xlsx {

struct RowCell {
    int column;
    std::string_view text;  // never empty
};

class PastedRows {
  public:
    explicit PastedRows(const std::vector<PastedText>& pastes);
    // The next row with cells, its cells in column order; false when there is none. The texts
    // stay valid while the pastes do.
    bool Next(int& row, std::vector<RowCell>& cells);
    // Rows taken so far, of all the pastes' lines.
    long long LinesDone() const { return linesDone_; }

  private:
    struct Cursor {
        const PastedText* paste;
        std::size_t at = 0;  // where its next line starts
        int row = 0;         // the row of its next line
        int left = 0;        // lines still to take
    };
    std::vector<Cursor> cursors_;
    long long linesDone_ = 0;
};

// Calls `field(column, text)` for every TAB-separated field of the line that starts at `at`
// (a line ends in LF, CR LF, CR or the end of the text) and returns where the next line starts.
template <typename Field>
std::size_t ForEachFieldOfLine(std::string_view text, std::size_t at, Field&& field) {
    const std::size_t n = text.size();
    std::size_t i = at, start = at;
    int column = 0;
    for (;;) {
        const char c = i < n ? text[i] : '\n';
        if (c != '\t' && c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        field(column, text.substr(std::min(start, n), i - start));
        if (c == '\t') {
            ++column;
            start = ++i;
            continue;
        }
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        return i + 1;
    }
}

// Calls `field(line, column, text)` for every field of every line of the text, in order
// (line 0 first); `text` may be empty.
template <typename Field>
void ForEachField(std::string_view text, Field&& field) {
    int line = 0;
    for (std::size_t i = 0; i < text.size(); ++line) {
        i = ForEachFieldOfLine(
            text, i, [&](int column, std::string_view value) { field(line, column, value); });
    }
}

}  // namespace tessaro::spreadsheet::xlsx
