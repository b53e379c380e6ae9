// What the .xlsx spreadsheet holds in memory for the program run: its workbooks, their sheets,
// cells and charts, as the automation members left them. XlsxWorkbookFile writes a workbook of
// it to a file.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logger/Spreadsheet.h"

namespace tessaro::spreadsheet::xlsx {

// Excel's worksheet limits.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

struct Cell {
    bool isNumber = false;
    double number = 0;
    std::string text;
};

struct CellRange {  // 1-based, inclusive
    int firstRow = 1, firstColumn = 1, lastRow = 1, lastColumn = 1;
};

struct AxisModel {
    bool hasMajorGridlines = false;
    bool hasMinorGridlines = false;
    int majorTickMark = xlTickMarkOutside;
    int minorTickMark = xlTickMarkNone;
    int tickLabelPosition = xlTickLabelPositionNextToAxis;
    std::string numberFormat;  // empty: linked to the source cells
    bool hasTitle = false;
    std::string title;
    std::optional<double> minimumScale, maximumScale;
};

struct ChartModel {
    double left = 0, top = 0, width = 0, height = 0;  // points
    int chartType = xlXYScatterSmoothNoMarkers;
    std::optional<CellRange> source;
    int plotBy = xlColumns;
    AxisModel axes[2];                      // xlCategory, xlValue
    std::optional<int> plotAreaColorIndex;  // none: automatic
    int plotAreaPatternColorIndex = 1;
    int plotAreaPattern = xlSolid;
    bool hasLegend = true;
    bool hasTitle = false;
    std::string title;
};

struct SheetModel {
    std::string name;
    std::map<std::pair<int, int>, Cell> cells;  // (row, column), 1-based
    std::pair<int, int> selection{1, 1};
    std::vector<std::shared_ptr<ChartModel>> charts;
    bool deleted = false;
};

struct WorkbookModel {
    std::filesystem::path file;
    std::vector<std::shared_ptr<SheetModel>> sheets;  // tab order
    std::shared_ptr<SheetModel> active;
};

// Writes the workbook to `file` at once: into a temporary file beside it, then renamed over it.
// Throws AutomationError (workbookUnavailable) when the file cannot be written; `file` is then
// as it was.
void WriteWorkbookFile(const WorkbookModel& book, const std::filesystem::path& file);

// Whether the text of a pasted cell reads as a number ("." or "," as the decimal separator,
// blanks around it allowed), and its value.
std::optional<double> CellNumber(const std::string& text);

}  // namespace tessaro::spreadsheet::xlsx
