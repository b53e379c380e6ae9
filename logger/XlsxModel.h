// What the .xlsx spreadsheet holds in memory for the program run: its workbooks, their sheets,
// pasted texts and charts, as the automation members left them. XlsxWorkbookFile writes a workbook
// of it to a file.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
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

// One Paste: the clipboard's text as it was, kept whole (it is split into cells only as the file
// is written, row by row), with what the paste found in it.
struct PastedText {
    int row = 1, column = 1;  // the cell of its first field
    std::shared_ptr<const std::string> text;
    int lines = 0;                  // lines of the text: rows row .. row + lines - 1
    int width = 0;                  // fields of its longest line
    std::optional<CellRange> used;  // the cells its non-empty fields fill
    bool hasNumber = false;         // a field reads as a number
    bool hasText = false;           // a field holds more than a number's characters
};

struct SheetModel {
    std::string name;
    std::vector<PastedText> pastes;  // in the order pasted: a later one wins where they overlap
    std::pair<int, int> selection{1, 1};
    std::vector<std::shared_ptr<ChartModel>> charts;
    bool deleted = false;
    bool written = false;  // in the workbook's file as last written
};

// What a file looked like when the workbook was last written to it.
struct FileStamp {
    std::uintmax_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct WorkbookModel {
    std::filesystem::path file;
    std::vector<std::shared_ptr<SheetModel>> sheets;  // tab order
    std::shared_ptr<SheetModel> active;
    std::optional<FileStamp> written;  // the file as the last write left it
};

// How a write goes on, between the thread that writes and the one that watches.
struct WriteControl {
    std::atomic<bool> cancel{false};
    std::atomic<double> done{0};  // 0 to 1
};

// Thrown by WriteWorkbookFile when the write was cancelled.
class WriteCancelled : public AutomationError {
  public:
    WriteCancelled() : AutomationError("the write was cancelled", true) {}
};

// Writes the workbook to `file`: into a temporary file beside it, then renamed over it. The
// cells are streamed into the file row by row, so a big sheet costs little memory. Throws
// AutomationError (workbookUnavailable) when the file cannot be written, WriteCancelled when
// `control` asked to stop; `file` is then as it was. With `expected`, the file must still be as
// it describes (or missing) just before it is replaced.
void WriteWorkbookFile(const WorkbookModel& book, const std::filesystem::path& file,
                       WriteControl* control = nullptr,
                       std::optional<FileStamp> expected = std::nullopt);

// The cells a sheet's pastes cover, together; none for a sheet without any.
std::optional<CellRange> UsedCells(const SheetModel& sheet);

// The file's stamp; none when there is no such file.
std::optional<FileStamp> StampOf(const std::filesystem::path& file);

// Scans a pasted text: its lines, width, used cells and whether it holds numbers or texts.
PastedText ScanPaste(int row, int column, std::shared_ptr<const std::string> text);

// Whether the text of a pasted cell reads as a number ("." or "," as the decimal separator,
// blanks around it allowed), and its value.
std::optional<double> CellNumber(std::string_view text);

}  // namespace tessaro::spreadsheet::xlsx
