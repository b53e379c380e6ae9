#include "logger/PastedRows.h"

#include <algorithm>
#include <climits>

namespace tessaro::spreadsheet::xlsx {

namespace {

bool NumberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '+' || c == '-' || c == 'E' ||
           c == 'e' || c == ' ';
}

}  // namespace

PastedText ScanPaste(int row, int column, std::shared_ptr<const std::string> text) {
    PastedText paste;
    paste.row = row;
    paste.column = column;
    int firstRow = INT_MAX, lastRow = 0, firstColumn = INT_MAX, lastColumn = 0;
    ForEachField(*text, [&](int line, int field, std::string_view value) {
        paste.lines = line + 1;
        paste.width = std::max(paste.width, field + 1);
        if (value.empty())
            return;
        firstRow = std::min(firstRow, line);
        lastRow = std::max(lastRow, line);
        firstColumn = std::min(firstColumn, field);
        lastColumn = std::max(lastColumn, field);
        if (!paste.hasText && !std::all_of(value.begin(), value.end(), NumberCharacter))
            paste.hasText = true;
        if (!paste.hasNumber && CellNumber(value))
            paste.hasNumber = true;
    });
    if (lastColumn >= firstColumn && firstRow != INT_MAX) {
        paste.used =
            CellRange{row + firstRow, column + firstColumn, row + lastRow, column + lastColumn};
    }
    paste.text = std::move(text);
    return paste;
}

PastedRows::PastedRows(const std::vector<PastedText>& pastes) {
    for (const auto& paste : pastes) {
        if (paste.lines > 0)
            cursors_.push_back({&paste, 0, paste.row, paste.lines});
    }
}

bool PastedRows::Next(int& row, std::vector<RowCell>& cells) {
    for (;;) {
        int next = INT_MAX;
        for (const auto& cursor : cursors_) {
            if (cursor.left > 0)
                next = std::min(next, cursor.row);
        }
        if (next == INT_MAX)
            return false;
        cells.clear();
        for (auto& cursor : cursors_) {
            if (cursor.left == 0 || cursor.row != next)
                continue;
            const int first = cursor.paste->column;
            cursor.at = ForEachFieldOfLine(
                *cursor.paste->text, cursor.at, [&](int field, std::string_view value) {
                    const int column = first + field;
                    auto it = std::find_if(cells.begin(), cells.end(), [&](const RowCell& cell) {
                        return cell.column == column;
                    });
                    if (value.empty()) {
                        if (it != cells.end())
                            cells.erase(it);
                    } else if (it != cells.end()) {
                        it->text = value;
                    } else {
                        cells.push_back({column, value});
                    }
                });
            ++cursor.row;
            --cursor.left;
            ++linesDone_;
        }
        if (cells.empty())
            continue;
        if (cells.size() > 1)
            std::sort(cells.begin(), cells.end(),
                      [](const RowCell& a, const RowCell& b) { return a.column < b.column; });
        row = next;
        return true;
    }
}

}  // namespace tessaro::spreadsheet::xlsx
