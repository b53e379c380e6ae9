// Writes a workbook of the .xlsx spreadsheet: libxlsxwriter writes the sheets, their layout and
// each chart as a native chart of the file; the cells are streamed into the sheets' XML row by
// row afterwards (libzip), so that no sheet is ever held whole in memory.
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "logger/PastedRows.h"
#include "logger/XlsxModel.h"

namespace tessaro::spreadsheet::xlsx {

namespace {

// Positions and sizes in points become pixels at 96 per inch; libxlsxwriter sizes a chart by
// scaling its default of 480 x 288 pixels.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

std::uint8_t ChartType(int type) {
    switch (type) {
        case 72:
            return LXW_CHART_SCATTER_SMOOTH_WITH_MARKERS;
        case 73:
            return LXW_CHART_SCATTER_SMOOTH;
        case 74:
            return LXW_CHART_SCATTER_STRAIGHT_WITH_MARKERS;
        case 75:
            return LXW_CHART_SCATTER_STRAIGHT;
        default:
            return LXW_CHART_SCATTER;
    }
}

std::uint8_t TickMark(int mark) {
    switch (mark) {
        case xlTickMarkInside:
            return LXW_CHART_AXIS_TICK_MARK_INSIDE;
        case xlTickMarkCross:
            return LXW_CHART_AXIS_TICK_MARK_CROSSING;
        case xlTickMarkNone:
            return LXW_CHART_AXIS_TICK_MARK_NONE;
        default:
            return LXW_CHART_AXIS_TICK_MARK_OUTSIDE;
    }
}

std::uint8_t LabelPosition(int position) {
    switch (position) {
        case xlTickLabelPositionLow:
            return LXW_CHART_AXIS_LABEL_POSITION_LOW;
        case xlTickLabelPositionHigh:
            return LXW_CHART_AXIS_LABEL_POSITION_HIGH;
        case xlTickLabelPositionNone:
            return LXW_CHART_AXIS_LABEL_POSITION_NONE;
        default:
            return LXW_CHART_AXIS_LABEL_POSITION_NEXT_TO;
    }
}

// The first eight colours of the spreadsheet's palette.
lxw_color_t PaletteColour(int index) {
    static constexpr lxw_color_t palette[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                              0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
    return index >= 1 && index <= 8 ? palette[index - 1] : 0xFFFFFF;
}

void SetUpAxis(lxw_chart_axis* axis, const AxisModel& model) {
    chart_axis_major_gridlines_set_visible(axis, model.hasMajorGridlines);
    chart_axis_minor_gridlines_set_visible(axis, model.hasMinorGridlines);
    chart_axis_set_major_tick_mark(axis, TickMark(model.majorTickMark));
    chart_axis_set_minor_tick_mark(axis, TickMark(model.minorTickMark));
    chart_axis_set_label_position(axis, LabelPosition(model.tickLabelPosition));
    if (!model.numberFormat.empty())
        chart_axis_set_num_format(axis, model.numberFormat.c_str());
    if (model.hasTitle && !model.title.empty())
        chart_axis_set_name(axis, model.title.c_str());
    if (model.minimumScale)
        chart_axis_set_min(axis, *model.minimumScale);
    if (model.maximumScale)
        chart_axis_set_max(axis, *model.maximumScale);
}

// One series for every column after the first (rows after the first when plotted by rows),
// with the first column (row) as the x values.
void AddSeries(lxw_chart* chart, const char* sheet, const CellRange& r, int plotBy) {
    auto row = [](int n) { return static_cast<lxw_row_t>(n - 1); };
    auto col = [](int n) { return static_cast<lxw_col_t>(n - 1); };
    if (plotBy == xlColumns) {
        if (r.firstColumn == r.lastColumn) {
            auto* series = chart_add_series(chart, nullptr, nullptr);
            chart_series_set_values(series, sheet, row(r.firstRow), col(r.firstColumn),
                                    row(r.lastRow), col(r.firstColumn));
            return;
        }
        for (int c = r.firstColumn + 1; c <= r.lastColumn; ++c) {
            auto* series = chart_add_series(chart, nullptr, nullptr);
            chart_series_set_categories(series, sheet, row(r.firstRow), col(r.firstColumn),
                                        row(r.lastRow), col(r.firstColumn));
            chart_series_set_values(series, sheet, row(r.firstRow), col(c), row(r.lastRow), col(c));
        }
    } else {
        if (r.firstRow == r.lastRow) {
            auto* series = chart_add_series(chart, nullptr, nullptr);
            chart_series_set_values(series, sheet, row(r.firstRow), col(r.firstColumn),
                                    row(r.firstRow), col(r.lastColumn));
            return;
        }
        for (int n = r.firstRow + 1; n <= r.lastRow; ++n) {
            auto* series = chart_add_series(chart, nullptr, nullptr);
            chart_series_set_categories(series, sheet, row(r.firstRow), col(r.firstColumn),
                                        row(r.firstRow), col(r.lastColumn));
            chart_series_set_values(series, sheet, row(n), col(r.firstColumn), row(n),
                                    col(r.lastColumn));
        }
    }
}

void AddChart(lxw_workbook* workbook, lxw_worksheet* worksheet, const SheetModel& sheet,
              const ChartModel& model) {
    lxw_chart* chart = workbook_add_chart(workbook, ChartType(model.chartType));
    if (chart == nullptr)
        throw AutomationError("the chart could not be created");
    if (model.source)
        AddSeries(chart, sheet.name.c_str(), *model.source, model.plotBy);
    SetUpAxis(chart->x_axis, model.axes[0]);
    SetUpAxis(chart->y_axis, model.axes[1]);
    if (model.plotAreaColorIndex) {
        lxw_chart_fill fill{};
        if (model.plotAreaColorIndex == -4142 || model.plotAreaPattern != xlSolid) {
            fill.none = 1;
        } else {
            fill.color = PaletteColour(*model.plotAreaColorIndex);
        }
        chart_plotarea_set_fill(chart, &fill);
    }
    if (!model.hasLegend)
        chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);
    if (model.hasTitle && !model.title.empty()) {
        chart_title_set_name(chart, model.title.c_str());
    } else {
        chart_title_off(chart);
    }
    lxw_chart_options options{};
    options.x_offset = static_cast<std::int32_t>(std::lround(model.left * kPixelsPerPoint));
    options.y_offset = static_cast<std::int32_t>(std::lround(model.top * kPixelsPerPoint));
    options.x_scale = model.width * kPixelsPerPoint / 480.0;
    options.y_scale = model.height * kPixelsPerPoint / 288.0;
    lxw_error error = worksheet_insert_chart_opt(worksheet, 0, 0, chart, &options);
    if (error != LXW_NO_ERROR) {
        throw AutomationError(std::string("the chart could not be placed: ") + lxw_strerror(error));
    }
}

// "B", "AA", ... for the 1-based column.
void AppendColumnName(std::string& out, int column) {
    char letters[8];
    int n = 0;
    for (; column > 0; column = (column - 1) / 26)
        letters[n++] = static_cast<char>('A' + (column - 1) % 26);
    while (n > 0)
        out.push_back(letters[--n]);
}

void AppendCellName(std::string& out, int row, int column) {
    AppendColumnName(out, column);
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, row).ptr;
    out.append(digits, end);
}

// A number as the spreadsheet's own files write it: 16 significant digits, trailing zeros
// dropped, an upper-case exponent (1E-05).
void AppendNumber(std::string& out, double value) {
    char digits[32];
    auto end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 16).ptr;
    for (char* c = digits; c != end; ++c) {
        if (*c == 'e')
            *c = 'E';
    }
    out.append(digits, end);
}

void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out.push_back(c);
        }
    }
}

long long LinesOf(const WorkbookModel& book) {
    long long lines = 0;
    for (const auto& sheet : book.sheets)
        for (const auto& paste : sheet->pastes)
            lines += paste.lines;
    return lines;
}

void CheckCancel(const WriteControl* control) {
    if (control != nullptr && control->cancel.load(std::memory_order_relaxed))
        throw WriteCancelled();
}

// The sheets' cells through libxlsxwriter, which keeps them all in memory until the file is
// closed (and shares the texts): for sheets that hold texts.
void WriteCells(lxw_worksheet* worksheet, const SheetModel& sheet, WriteControl* control,
                long long& linesDone, long long totalLines) {
    PastedRows rows(sheet.pastes);
    std::vector<RowCell> cells;
    int row = 0;
    long long base = linesDone;
    while (rows.Next(row, cells)) {
        for (const RowCell& cell : cells) {
            auto r = static_cast<lxw_row_t>(row - 1);
            auto c = static_cast<lxw_col_t>(cell.column - 1);
            lxw_error error;
            if (auto number = CellNumber(cell.text)) {
                error = worksheet_write_number(worksheet, r, c, *number, nullptr);
            } else {
                error = worksheet_write_string(worksheet, r, c, std::string(cell.text).c_str(),
                                               nullptr);
            }
            if (error != LXW_NO_ERROR) {
                throw AutomationError(std::string("a cell could not be written: ") +
                                      lxw_strerror(error));
            }
        }
        if ((rows.LinesDone() & 0xFFF) == 0) {
            CheckCancel(control);
            if (control != nullptr && totalLines > 0)
                control->done = 0.9 * static_cast<double>(base + rows.LinesDone()) /
                                static_cast<double>(totalLines);
        }
    }
    linesDone = base + rows.LinesDone();
}

// streamed: the cells are left out here and streamed into the sheets' XML afterwards.
void FillWorkbook(lxw_workbook* workbook, const WorkbookModel& book, bool streamed,
                  WriteControl* control) {
    long long linesDone = 0;
    const long long totalLines = LinesOf(book);
    for (const auto& sheet : book.sheets) {
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook, sheet->name.c_str());
        if (worksheet == nullptr) {
            throw AutomationError("the sheet name '" + sheet->name + "' is not allowed");
        }
        // Printed (or converted to an image) one page wide, so the chart is never cut in two.
        worksheet_fit_to_pages(worksheet, 1, 0);
        if (!streamed)
            WriteCells(worksheet, *sheet, control, linesDone, totalLines);
        for (const auto& chart : sheet->charts)
            AddChart(workbook, worksheet, *sheet, *chart);
        if (sheet == book.active)
            worksheet_activate(worksheet);
    }
}

// The XML of one sheet, made as libzip reads it: the sheet's XML as libxlsxwriter wrote it
// without cells, with its dimension and its rows put in.
class SheetStream {
  public:
    SheetStream(const SheetModel& sheet, std::string xml, WriteControl* control,
                long long linesBefore, long long totalLines)
        : rows_(sheet.pastes),
          control_(control),
          linesBefore_(linesBefore),
          totalLines_(totalLines) {
        const std::string dimension = "<dimension ref=\"A1\"/>";
        std::string empty = "<sheetData/>";
        const std::size_t d = xml.find(dimension);
        std::size_t e = xml.find(empty);
        if (e == std::string::npos) {
            empty = "<sheetData></sheetData>";
            e = xml.find(empty);
        }
        if (d == std::string::npos || e == std::string::npos || d > e)
            throw AutomationError("the sheet '" + sheet.name + "' has no place for its cells");
        pending_ = xml.substr(0, d) + "<dimension ref=\"";
        if (auto used = UsedCells(sheet)) {
            AppendCellName(pending_, used->firstRow, used->firstColumn);
            if (used->lastRow != used->firstRow || used->lastColumn != used->firstColumn) {
                pending_ += ':';
                AppendCellName(pending_, used->lastRow, used->lastColumn);
            }
        } else {
            pending_ += "A1";
        }
        pending_ +=
            "\"/>" + xml.substr(d + dimension.size(), e - d - dimension.size()) + "<sheetData>";
        suffix_ = "</sheetData>" + xml.substr(e + empty.size());
    }

    long long LinesDone() const { return rows_.LinesDone(); }

    static zip_int64_t Callback(void* state, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
        auto* self = static_cast<SheetStream*>(state);
        switch (command) {
            case ZIP_SOURCE_OPEN:
            case ZIP_SOURCE_CLOSE:
            case ZIP_SOURCE_FREE:
                return 0;
            case ZIP_SOURCE_READ:
                return self->Read(static_cast<char*>(data), length);
            case ZIP_SOURCE_STAT: {
                auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error_);
                if (st == nullptr)
                    return -1;
                zip_stat_init(st);
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&self->error_, data, length);
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                      ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                      ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                zip_error_set(&self->error_, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

    bool Cancelled() const { return cancelled_; }

  private:
    zip_int64_t Read(char* data, zip_uint64_t length) {
        // A read may ask for much more than a chunk; it gets at most what one chunk makes.
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<zip_uint64_t>(length, 1 << 16));
        while (pending_.size() - at_ < wanted && !ended_) {
            if (control_ != nullptr && control_->cancel.load(std::memory_order_relaxed)) {
                cancelled_ = true;
                zip_error_set(&error_, ZIP_ER_CANCELLED, 0);
                return -1;
            }
            pending_.erase(0, at_);
            at_ = 0;
            MakeRows();
        }
        const std::size_t n = std::min<std::size_t>(length, pending_.size() - at_);
        std::memcpy(data, pending_.data() + at_, n);
        at_ += n;
        return static_cast<zip_int64_t>(n);
    }

    // About 64 KB of rows, or the end of the sheet.
    void MakeRows() {
        int row = 0;
        while (pending_.size() < (1 << 16)) {
            if (!rows_.Next(row, cells_)) {
                pending_ += suffix_;
                ended_ = true;
                break;
            }
            pending_ += "<row r=\"";
            char digits[16];
            pending_.append(digits, std::to_chars(digits, digits + sizeof digits, row).ptr);
            pending_ += "\">";
            for (const RowCell& cell : cells_) {
                pending_ += "<c r=\"";
                AppendCellName(pending_, row, cell.column);
                if (auto number = CellNumber(cell.text)) {
                    pending_ += "\"><v>";
                    AppendNumber(pending_, *number);
                    pending_ += "</v></c>";
                } else {
                    pending_ += "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
                    AppendEscaped(pending_, cell.text);
                    pending_ += "</t></is></c>";
                }
            }
            pending_ += "</row>";
        }
        if (control_ != nullptr && totalLines_ > 0)
            control_->done = 0.05 + 0.95 * static_cast<double>(linesBefore_ + rows_.LinesDone()) /
                                        static_cast<double>(totalLines_);
    }

    PastedRows rows_;
    std::vector<RowCell> cells_;
    WriteControl* control_;
    long long linesBefore_, totalLines_;
    std::string pending_, suffix_;
    std::size_t at_ = 0;
    bool ended_ = false;
    bool cancelled_ = false;
    zip_error_t error_{};
};

std::string ZipError(zip_t* zip) {
    return zip_strerror(zip);
}

// Replaces the XML of every sheet with cells by the streamed one, in the archive libxlsxwriter
// wrote; libzip copies the other members as they are and writes the archive anew in place.
void StreamCells(const std::filesystem::path& archive, const WorkbookModel& book,
                 WriteControl* control) {
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), 0, &error);
    if (zip == nullptr)
        throw AutomationError("the workbook's temporary file cannot be opened again", true);
    std::vector<std::unique_ptr<SheetStream>> streams;
    const long long totalLines = LinesOf(book);
    long long linesBefore = 0;
    try {
        for (std::size_t i = 0; i < book.sheets.size(); ++i) {
            const SheetModel& sheet = *book.sheets[i];
            if (sheet.pastes.empty())
                continue;
            const std::string member = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
            const zip_int64_t index = zip_name_locate(zip, member.c_str(), 0);
            zip_stat_t st;
            zip_file_t* in = index < 0 ? nullptr : zip_fopen_index(zip, index, 0);
            if (in == nullptr || zip_stat_index(zip, index, 0, &st) != 0)
                throw AutomationError("the workbook has no " + member, true);
            std::string xml(static_cast<std::size_t>(st.size), '\0');
            const zip_int64_t got = zip_fread(in, xml.data(), xml.size());
            zip_fclose(in);
            if (got != static_cast<zip_int64_t>(xml.size()))
                throw AutomationError("the workbook's " + member + " cannot be read back", true);
            streams.push_back(std::make_unique<SheetStream>(sheet, std::move(xml), control,
                                                            linesBefore, totalLines));
            linesBefore += [&] {
                long long n = 0;
                for (const auto& paste : sheet.pastes)
                    n += paste.lines;
                return n;
            }();
            // Taken out and added anew rather than replaced: libzip keeps a replaced member's
            // compression level at its best (and slowest).
            zip_source_t* source =
                zip_source_function(zip, SheetStream::Callback, streams.back().get());
            const zip_int64_t added =
                source == nullptr || zip_delete(zip, static_cast<zip_uint64_t>(index)) != 0
                    ? -1
                    : zip_file_add(zip, member.c_str(), source, 0);
            if (added < 0) {
                if (source != nullptr)
                    zip_source_free(source);
                throw AutomationError(
                    "the workbook's " + member + " cannot be replaced: " + ZipError(zip), true);
            }
            // Level 1: the rows repeat themselves, so the fastest level packs them nearly as
            // well as the best one, ten times faster.
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE, 1);
        }
    } catch (...) {
        zip_discard(zip);
        throw;
    }
    if (zip_close(zip) != 0) {
        const std::string why = ZipError(zip);
        zip_discard(zip);
        for (const auto& stream : streams) {
            if (stream->Cancelled())
                throw WriteCancelled();
        }
        throw AutomationError("the workbook could not be written: " + why, true);
    }
}

}  // namespace

std::optional<CellRange> UsedCells(const SheetModel& sheet) {
    std::optional<CellRange> r;
    for (const auto& paste : sheet.pastes) {
        if (!paste.used)
            continue;
        if (!r) {
            r = paste.used;
            continue;
        }
        r->firstRow = std::min(r->firstRow, paste.used->firstRow);
        r->lastRow = std::max(r->lastRow, paste.used->lastRow);
        r->firstColumn = std::min(r->firstColumn, paste.used->firstColumn);
        r->lastColumn = std::max(r->lastColumn, paste.used->lastColumn);
    }
    return r;
}

std::optional<FileStamp> StampOf(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    return FileStamp{
        static_cast<std::uintmax_t>(st.st_size),
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
        static_cast<std::uint64_t>(st.st_ino)};
}

void WriteWorkbookFile(const WorkbookModel& book, const std::filesystem::path& file,
                       WriteControl* control, std::optional<FileStamp> expected) {
    std::filesystem::path temporary = file;
    temporary += ".tmp" + std::to_string(::getpid());
    std::error_code ignored;
    // Without texts, the cells are streamed into the file after libxlsxwriter has written the
    // rest of it.
    bool streamed = true;
    for (const auto& sheet : book.sheets)
        for (const auto& paste : sheet->pastes)
            streamed = streamed && !paste.hasText;
    // Streamed, libxlsxwriter keeps no cells: constant memory mode also keeps it from laying out
    // a data cache for every point of the charts, which the file leaves empty anyway.
    lxw_workbook_options options{};
    options.constant_memory = streamed ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* workbook = workbook_new_opt(temporary.c_str(), &options);
    if (workbook == nullptr) {
        throw AutomationError("the workbook " + file.string() + " cannot be created", true);
    }
    try {
        FillWorkbook(workbook, book, streamed, control);
    } catch (const WriteCancelled&) {
        lxw_workbook_free(workbook);
        std::filesystem::remove(temporary, ignored);
        throw;
    } catch (const AutomationError& error) {
        lxw_workbook_free(workbook);
        std::filesystem::remove(temporary, ignored);
        throw AutomationError(error.what(), true);
    }
    errno = 0;
    lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        const int saved = errno;  // why the file could not be made (a full disk, no right)
        std::filesystem::remove(temporary, ignored);
        throw AutomationError(
            "the workbook " + file.string() + " could not be written: " + lxw_strerror(error) +
                (saved != 0 ? std::string(" (") + std::strerror(saved) + ")" : std::string()),
            true);
    }
    try {
        CheckCancel(control);
        if (streamed)
            StreamCells(temporary, book, control);
        CheckCancel(control);
    } catch (...) {
        std::filesystem::remove(temporary, ignored);
        throw;
    }
    if (expected && StampOf(file) != expected) {
        std::filesystem::remove(temporary, ignored);
        throw AutomationError(
            "the workbook " + file.string() +
                " was changed while it was being written, so it was left as it is",
            true);
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, file, renamed);
    if (renamed) {
        std::filesystem::remove(temporary, ignored);
        throw AutomationError(
            "the workbook " + file.string() + " could not be written: " + renamed.message(), true);
    }
    if (control != nullptr)
        control->done = 1;
}

}  // namespace tessaro::spreadsheet::xlsx
