// Writes a workbook of the .xlsx spreadsheet with libxlsxwriter: the cells of every sheet and
// each chart as a native chart of the file.
#include <xlsxwriter.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <system_error>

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

void FillWorkbook(lxw_workbook* workbook, const WorkbookModel& book) {
    for (const auto& sheet : book.sheets) {
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook, sheet->name.c_str());
        if (worksheet == nullptr) {
            throw AutomationError("the sheet name '" + sheet->name + "' is not allowed");
        }
        // Printed (or converted to an image) one page wide, so the chart is never cut in two.
        worksheet_fit_to_pages(worksheet, 1, 0);
        for (const auto& [at, cell] : sheet->cells) {
            auto row = static_cast<lxw_row_t>(at.first - 1);
            auto col = static_cast<lxw_col_t>(at.second - 1);
            lxw_error error =
                cell.isNumber
                    ? worksheet_write_number(worksheet, row, col, cell.number, nullptr)
                    : worksheet_write_string(worksheet, row, col, cell.text.c_str(), nullptr);
            if (error != LXW_NO_ERROR) {
                throw AutomationError(std::string("a cell could not be written: ") +
                                      lxw_strerror(error));
            }
        }
        for (const auto& chart : sheet->charts)
            AddChart(workbook, worksheet, *sheet, *chart);
        if (sheet == book.active)
            worksheet_activate(worksheet);
    }
}

}  // namespace

void WriteWorkbookFile(const WorkbookModel& book, const std::filesystem::path& file) {
    std::filesystem::path temporary = file;
    temporary += ".tmp" + std::to_string(::getpid());
    std::error_code ignored;
    lxw_workbook* workbook = workbook_new(temporary.c_str());
    if (workbook == nullptr) {
        throw AutomationError("the workbook " + file.string() + " cannot be created", true);
    }
    try {
        FillWorkbook(workbook, book);
    } catch (const AutomationError& error) {
        lxw_workbook_free(workbook);
        std::filesystem::remove(temporary, ignored);
        throw AutomationError(error.what(), true);
    }
    lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        std::filesystem::remove(temporary, ignored);
        throw AutomationError(
            "the workbook " + file.string() + " could not be written: " + lxw_strerror(error),
            true);
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, file, renamed);
    if (renamed) {
        std::filesystem::remove(temporary, ignored);
        throw AutomationError(
            "the workbook " + file.string() + " could not be written: " + renamed.message(), true);
    }
}

}  // namespace tessaro::spreadsheet::xlsx
