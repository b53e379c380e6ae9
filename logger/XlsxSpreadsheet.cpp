#include "logger/XlsxSpreadsheet.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "logger/XlsxModel.h"

namespace tessaro::spreadsheet {

using namespace xlsx;

struct XlsxSpreadsheet::Context {
    Clipboard& clipboard;
    WorkbookViewer& viewer;
    std::chrono::system_clock::time_point runStart;
    std::function<std::filesystem::path()> folder;
    int workbooksAdded = 0;  // over the whole run, so that no two workbooks share a file
    std::function<void(std::shared_ptr<WorkbookWrite>)> background;

    // The next file name of the run that no file bears yet.
    std::filesystem::path NewFile(const std::filesystem::path& folder) {
        std::filesystem::path file;
        std::error_code error;
        do {
            ++workbooksAdded;
            file = folder / WorkbookFileName(runStart, workbooksAdded);
        } while (std::filesystem::exists(file, error) && workbooksAdded < 1000);
        return file;
    }
};

namespace {

using Context = XlsxSpreadsheet::Context;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::size_t CharacterCount(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The names Excel refuses for a sheet; the file format refuses the same.
void CheckSheetName(const WorkbookModel& book, const SheetModel& self, const std::string& name) {
    if (name.empty())
        throw AutomationError("a sheet name cannot be empty");
    if (CharacterCount(name) > 31) {
        throw AutomationError("the sheet name '" + name + "' is longer than 31 characters");
    }
    if (name.find_first_of(":\\/?*[]") != std::string::npos) {
        throw AutomationError("the sheet name '" + name +
                              "' contains one of the characters : \\ / ? * [ ]");
    }
    if (name.front() == '\'' || name.back() == '\'') {
        throw AutomationError("the sheet name '" + name + "' begins or ends with an apostrophe");
    }
    for (const auto& other : book.sheets) {
        if (other.get() != &self && SameIgnoringCase(other->name, name)) {
            throw AutomationError("the sheet name '" + name + "' is already taken by the sheet '" +
                                  other->name + "'");
        }
    }
}

class CharactersImpl : public Characters {
  public:
    CharactersImpl(std::shared_ptr<ChartModel> chart, std::string& text)
        : chart_(std::move(chart)), text_(text) {}
    void SetText(const std::string& text) override { text_ = text; }

  private:
    std::shared_ptr<ChartModel> chart_;  // keeps text_ alive
    std::string& text_;
};

class TickLabelsImpl : public TickLabels {
  public:
    TickLabelsImpl(std::shared_ptr<ChartModel> chart, AxisModel& axis)
        : chart_(std::move(chart)), axis_(axis) {}
    void SetNumberFormat(const std::string& format) override { axis_.numberFormat = format; }

  private:
    std::shared_ptr<ChartModel> chart_;  // keeps axis_ alive
    AxisModel& axis_;
};

class AxisTitleImpl : public AxisTitle, public ChartTitle {
  public:
    AxisTitleImpl(std::shared_ptr<ChartModel> chart, std::string& text)
        : chart_(std::move(chart)), text_(text) {}
    CharactersPtr Characters() override { return std::make_shared<CharactersImpl>(chart_, text_); }

  private:
    std::shared_ptr<ChartModel> chart_;
    std::string& text_;
};

class AxisImpl : public Axis {
  public:
    AxisImpl(std::shared_ptr<ChartModel> chart, int index)
        : chart_(std::move(chart)), axis_(chart_->axes[index]) {}
    void SetHasMajorGridlines(bool has) override { axis_.hasMajorGridlines = has; }
    void SetHasMinorGridlines(bool has) override { axis_.hasMinorGridlines = has; }
    void SetMajorTickMark(int mark) override { axis_.majorTickMark = CheckTickMark(mark); }
    void SetMinorTickMark(int mark) override { axis_.minorTickMark = CheckTickMark(mark); }
    void SetTickLabelPosition(int position) override {
        if (position != xlTickLabelPositionLow && position != xlTickLabelPositionHigh &&
            position != xlTickLabelPositionNextToAxis && position != xlTickLabelPositionNone) {
            throw AutomationError("tick label position " + std::to_string(position) +
                                  " is not one the spreadsheet knows");
        }
        axis_.tickLabelPosition = position;
    }
    TickLabelsPtr TickLabels() override { return std::make_shared<TickLabelsImpl>(chart_, axis_); }
    void SetHasTitle(bool has) override { axis_.hasTitle = has; }
    AxisTitlePtr AxisTitle() override {
        if (!axis_.hasTitle)
            throw AutomationError("the axis has no title");
        return std::make_shared<AxisTitleImpl>(chart_, axis_.title);
    }
    void SetMaximumScale(double value) override { axis_.maximumScale = value; }
    void SetMinimumScale(double value) override { axis_.minimumScale = value; }

  private:
    static int CheckTickMark(int mark) {
        if (mark != xlTickMarkInside && mark != xlTickMarkOutside && mark != xlTickMarkCross &&
            mark != xlTickMarkNone) {
            throw AutomationError("tick mark " + std::to_string(mark) +
                                  " is not one the spreadsheet knows");
        }
        return mark;
    }
    std::shared_ptr<ChartModel> chart_;
    AxisModel& axis_;
};

class InteriorImpl : public Interior {
  public:
    explicit InteriorImpl(std::shared_ptr<ChartModel> chart) : chart_(std::move(chart)) {}
    void SetColorIndex(int index) override {
        // The eight basic colours of the palette, automatic and none.
        if ((index < 1 || index > 8) && index != -4105 && index != -4142) {
            throw AutomationError("colour index " + std::to_string(index) +
                                  " is not one the spreadsheet knows");
        }
        if (index == -4105) {
            chart_->plotAreaColorIndex.reset();
        } else {
            chart_->plotAreaColorIndex = index;
        }
    }
    void SetPatternColorIndex(int index) override { chart_->plotAreaPatternColorIndex = index; }
    void SetPattern(int pattern) override {
        if (pattern != xlSolid && pattern != -4142) {
            throw AutomationError("only solid plot areas and none are supported, not pattern " +
                                  std::to_string(pattern));
        }
        chart_->plotAreaPattern = pattern;
    }

  private:
    std::shared_ptr<ChartModel> chart_;
};

class PlotAreaImpl : public PlotArea {
  public:
    explicit PlotAreaImpl(std::shared_ptr<ChartModel> chart) : chart_(std::move(chart)) {}
    InteriorPtr Interior() override { return std::make_shared<InteriorImpl>(chart_); }

  private:
    std::shared_ptr<ChartModel> chart_;
};

void CheckNotDeleted(const SheetModel& sheet) {
    if (sheet.deleted)
        throw AutomationError("the sheet has been deleted");
}

class RangeImpl : public Range {
  public:
    RangeImpl(std::shared_ptr<SheetModel> sheet, CellRange range)
        : sheet(std::move(sheet)), range(range) {}
    void Select() override {
        CheckNotDeleted(*sheet);
        sheet->selection = {range.firstRow, range.firstColumn};
    }
    std::shared_ptr<SheetModel> sheet;
    CellRange range;
};

class ChartImpl : public Chart {
  public:
    ChartImpl(std::shared_ptr<SheetModel> sheet, std::shared_ptr<ChartModel> chart)
        : sheet_(std::move(sheet)), chart_(std::move(chart)) {}
    void SetChartType(int type) override {
        // The XY family: markers only, smoothed or straight lines with or without markers.
        if (type != -4169 && (type < 72 || type > 75)) {
            throw AutomationError("chart type " + std::to_string(type) + " is not supported");
        }
        chart_->chartType = type;
    }
    void SetSourceData(const RangePtr& source, int plotBy) override {
        auto range = std::dynamic_pointer_cast<RangeImpl>(source);
        if (!range || range->sheet->deleted) {
            throw AutomationError("the chart's source is not a range of this spreadsheet");
        }
        if (plotBy != xlColumns && plotBy != 1) {
            throw AutomationError("plot by " + std::to_string(plotBy) + " is not supported");
        }
        const CellRange& r = range->range;
        bool hasNumber = false;
        for (const auto& paste : range->sheet->pastes) {
            if (paste.hasNumber && paste.used && paste.used->firstRow <= r.lastRow &&
                paste.used->lastRow >= r.firstRow && paste.used->firstColumn <= r.lastColumn &&
                paste.used->lastColumn >= r.firstColumn) {
                hasNumber = true;
                break;
            }
        }
        if (!hasNumber)
            throw AutomationError("the chart's source range holds no numbers");
        if (range->sheet != sheet_) {
            throw AutomationError("the chart's source lies on another sheet");
        }
        chart_->source = r;
        chart_->plotBy = plotBy;
    }
    AxisPtr Axes(int type) override { return Axes(type, xlPrimary); }
    AxisPtr Axes(int type, int group) override {
        if ((type != xlCategory && type != xlValue) || group != xlPrimary) {
            throw AutomationError("the chart has no axis " + std::to_string(type) + " in group " +
                                  std::to_string(group));
        }
        return std::make_shared<AxisImpl>(chart_, type - 1);
    }
    PlotAreaPtr PlotArea() override { return std::make_shared<PlotAreaImpl>(chart_); }
    void SetHasLegend(bool has) override { chart_->hasLegend = has; }
    void SetHasTitle(bool has) override { chart_->hasTitle = has; }
    ChartTitlePtr ChartTitle() override {
        if (!chart_->hasTitle)
            throw AutomationError("the chart has no title");
        return std::make_shared<AxisTitleImpl>(chart_, chart_->title);
    }

  private:
    std::shared_ptr<SheetModel> sheet_;
    std::shared_ptr<ChartModel> chart_;
};

class ChartObjectImpl : public ChartObject {
  public:
    ChartObjectImpl(std::shared_ptr<SheetModel> sheet, std::shared_ptr<ChartModel> chart)
        : sheet_(std::move(sheet)), chart_(std::move(chart)) {}
    ChartPtr Chart() override { return std::make_shared<ChartImpl>(sheet_, chart_); }

  private:
    std::shared_ptr<SheetModel> sheet_;
    std::shared_ptr<ChartModel> chart_;
};

class ChartObjectsImpl : public ChartObjects {
  public:
    explicit ChartObjectsImpl(std::shared_ptr<SheetModel> sheet) : sheet_(std::move(sheet)) {}
    ChartObjectPtr Add(double left, double top, double width, double height) override {
        CheckNotDeleted(*sheet_);
        if (!(left >= 0 && top >= 0 && width > 0 && height > 0 && width < 1e5 && height < 1e5)) {
            throw AutomationError("a chart cannot have that position or size");
        }
        auto chart = std::make_shared<ChartModel>();
        chart->left = left;
        chart->top = top;
        chart->width = width;
        chart->height = height;
        sheet_->charts.push_back(chart);
        return std::make_shared<ChartObjectImpl>(sheet_, chart);
    }

  private:
    std::shared_ptr<SheetModel> sheet_;
};

class WorksheetImpl : public Worksheet {
  public:
    WorksheetImpl(std::shared_ptr<WorkbookModel> book, std::shared_ptr<SheetModel> sheet,
                  std::shared_ptr<Context> context)
        : book_(std::move(book)), sheet_(std::move(sheet)), context_(std::move(context)) {}

    std::string Name() override { return sheet_->name; }
    void SetName(const std::string& name) override {
        Check();
        CheckSheetName(*book_, *sheet_, name);
        sheet_->name = name;
    }
    RangePtr Cells(int row, int column) override {
        Check();
        if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) {
            throw AutomationError("there is no cell at row " + std::to_string(row) + ", column " +
                                  std::to_string(column));
        }
        return std::make_shared<RangeImpl>(sheet_, CellRange{row, column, row, column});
    }
    void Paste() override {
        Check();
        auto [row0, column0] = sheet_->selection;
        PastedText paste = ScanPaste(
            row0, column0, std::make_shared<const std::string>(context_->clipboard.GetText()));
        if (paste.lines == 0)
            throw AutomationError("there is nothing to paste (no data logged)");
        if (row0 - 1 + static_cast<long long>(paste.lines) > kMaxRows ||
            column0 - 1 + static_cast<long long>(paste.width) > kMaxColumns) {
            throw AutomationError("the pasted data does not fit on the sheet");
        }
        sheet_->pastes.push_back(std::move(paste));
    }
    RangePtr UsedRange() override {
        Check();
        const std::optional<CellRange> r = xlsx::UsedCells(*sheet_);
        return std::make_shared<RangeImpl>(sheet_, r.value_or(CellRange{1, 1, 1, 1}));
    }
    ChartObjectsPtr ChartObjects() override {
        Check();
        return std::make_shared<ChartObjectsImpl>(sheet_);
    }
    void Delete() override {
        Check();
        auto& sheets = book_->sheets;
        auto it = std::find(sheets.begin(), sheets.end(), sheet_);
        std::size_t index = static_cast<std::size_t>(it - sheets.begin());
        sheets.erase(it);
        sheet_->deleted = true;
        if (book_->active == sheet_) {
            book_->active = sheets.empty() ? nullptr : sheets[std::min(index, sheets.size() - 1)];
        }
    }

  private:
    void Check() const { CheckNotDeleted(*sheet_); }
    std::shared_ptr<WorkbookModel> book_;
    std::shared_ptr<SheetModel> sheet_;
    std::shared_ptr<Context> context_;
};

class WorksheetsImpl : public Worksheets {
  public:
    WorksheetsImpl(std::shared_ptr<WorkbookModel> book, std::shared_ptr<Context> context)
        : book_(std::move(book)), context_(std::move(context)) {}
    WorksheetPtr Add() override {
        auto sheet = std::make_shared<SheetModel>();
        for (int n = 1;; ++n) {
            sheet->name = "Sheet" + std::to_string(n);
            bool taken =
                std::any_of(book_->sheets.begin(), book_->sheets.end(),
                            [&](const auto& s) { return SameIgnoringCase(s->name, sheet->name); });
            if (!taken)
                break;
        }
        auto& sheets = book_->sheets;
        sheets.insert(std::find(sheets.begin(), sheets.end(), book_->active), sheet);
        book_->active = sheet;
        return std::make_shared<WorksheetImpl>(book_, sheet, context_);
    }
    WorksheetPtr Item(int index) override {
        if (index < 1 || index > static_cast<int>(book_->sheets.size())) {
            throw AutomationError("the workbook has no worksheet " + std::to_string(index));
        }
        return std::make_shared<WorksheetImpl>(
            book_, book_->sheets[static_cast<std::size_t>(index - 1)], context_);
    }

  private:
    std::shared_ptr<WorkbookModel> book_;
    std::shared_ptr<Context> context_;
};

// The book holds worksheets only, so its sheets are its worksheets.
class SheetsImpl : public Sheets {
  public:
    SheetsImpl(std::shared_ptr<WorksheetsImpl> worksheets, const WorkbookModel& book)
        : worksheets_(std::move(worksheets)), book_(book) {}
    int Count() override { return static_cast<int>(book_.sheets.size()); }
    SheetPtr Item(int index) override { return worksheets_->Item(index); }

  private:
    std::shared_ptr<WorksheetsImpl> worksheets_;  // keeps book_ alive
    const WorkbookModel& book_;
};

class WorkbookImpl : public Workbook {
  public:
    WorkbookImpl(std::shared_ptr<WorkbookModel> book, std::shared_ptr<Context> context)
        : book_(std::move(book)), context_(std::move(context)) {}
    WorksheetsPtr Worksheets() override {
        return std::make_shared<WorksheetsImpl>(book_, context_);
    }
    SheetsPtr Sheets() override {
        return std::make_shared<SheetsImpl>(std::make_shared<WorksheetsImpl>(book_, context_),
                                            *book_);
    }

  private:
    std::shared_ptr<WorkbookModel> book_;
    std::shared_ptr<Context> context_;
};

struct ApplicationModel {
    bool visible = false;
    bool screenUpdating = true;
    std::vector<std::shared_ptr<WorkbookModel>> workbooks;
};

// Why the workbook's file is not to be written over: changed since its last write (or made by
// someone else), or held by another program; empty when it may be.
std::string WhyNotOver(const WorkbookModel& book) {
    const std::filesystem::path& file = book.file;
    const std::filesystem::path folder = file.parent_path();
    const std::string name = file.filename().string();
    std::error_code error;
    for (const std::string& lock : {".~lock." + name + "#", "~$" + name}) {
        if (std::filesystem::exists(folder / lock, error))
            return "is open in another program";
    }
    if (!std::filesystem::is_regular_file(file, error))
        return {};  // not there: nothing to keep (something else in its place fails the write)
    if (!book.written || StampOf(file) != book.written)
        return "was changed since the last export";
    return {};
}

SheetModel Snapshot(const SheetModel& sheet) {
    SheetModel copy = sheet;
    for (auto& chart : copy.charts)
        chart = std::make_shared<ChartModel>(*chart);
    return copy;
}

class WriteImpl : public WorkbookWrite {
  public:
    WriteImpl(std::shared_ptr<ApplicationModel> app, std::shared_ptr<WorkbookModel> book,
              std::shared_ptr<Context> context)
        : app_(std::move(app)), book_(std::move(book)), context_(std::move(context)) {
        outcome_.why = WhyNotOver(*book_);
        if (!outcome_.why.empty())
            MoveToNewWorkbook();
        std::error_code error;
        outcome_.file = book_->file;
        outcome_.earlier = std::filesystem::is_regular_file(book_->file, error);
        if (outcome_.earlier)
            expected_ = StampOf(book_->file);
        snapshot_.file = book_->file;
        for (const auto& sheet : book_->sheets) {
            snapshot_.sheets.push_back(std::make_shared<SheetModel>(Snapshot(*sheet)));
            if (sheet == book_->active)
                snapshot_.active = snapshot_.sheets.back();
            if (!sheet->written) {
                added_.push_back(sheet);
                if (outcome_.sheet.empty())
                    outcome_.sheet = sheet->name;
            }
        }
    }

    void Run() override {
        try {
            xlsx::WriteWorkbookFile(snapshot_, snapshot_.file, &control_, expected_);
            outcome_.result = WriteOutcome::Result::Written;
        } catch (const WriteCancelled&) {
            outcome_.result = WriteOutcome::Result::Cancelled;
        } catch (const AutomationError& error) {
            outcome_.result = WriteOutcome::Result::Failed;
            outcome_.reason = error.what();
        } catch (const std::exception& error) {
            outcome_.result = WriteOutcome::Result::Failed;
            outcome_.reason = error.what();
        }
        finished_.store(true, std::memory_order_release);
    }
    void Cancel() override { control_.cancel = true; }
    double Progress() const override { return control_.done.load(); }
    bool Finished() const override { return finished_.load(std::memory_order_acquire); }
    std::filesystem::path File() const override { return snapshot_.file; }

    WriteOutcome Complete() override {
        if (completed_)
            return outcome_;
        completed_ = true;
        if (outcome_.result == WriteOutcome::Result::Written) {
            book_->written = StampOf(book_->file);
            for (const auto& sheet : added_)
                sheet->written = true;
            const char* viewer = std::getenv("TESSARO_WORKBOOK_VIEWER");
            if (app_->visible && !(viewer != nullptr && std::string_view(viewer) == "none"))
                context_->viewer.Open(book_->file);
            return outcome_;
        }
        // The sheets that did not reach the file are taken back: the workbook is as its file.
        auto& sheets = book_->sheets;
        for (const auto& sheet : added_) {
            auto it = std::find(sheets.begin(), sheets.end(), sheet);
            if (it == sheets.end())
                continue;
            sheets.erase(it);
            sheet->deleted = true;
        }
        if (book_->active && book_->active->deleted)
            book_->active = sheets.empty() ? nullptr : sheets.front();
        return outcome_;
    }

  private:
    // The file F6 left is the user's now: the sheets it does not hold go to a new workbook,
    // which takes its place among the open workbooks.
    void MoveToNewWorkbook() {
        auto fresh = std::make_shared<WorkbookModel>();
        fresh->file = context_->NewFile(book_->file.parent_path());
        for (const auto& sheet : book_->sheets) {
            if (!sheet->written)
                fresh->sheets.push_back(sheet);
        }
        fresh->active = std::find(fresh->sheets.begin(), fresh->sheets.end(), book_->active) !=
                                fresh->sheets.end()
                            ? book_->active
                            : (fresh->sheets.empty() ? nullptr : fresh->sheets.front());
        std::replace(app_->workbooks.begin(), app_->workbooks.end(), book_, fresh);
        outcome_.instead = book_->file;
        book_ = fresh;
    }

    std::shared_ptr<ApplicationModel> app_;
    std::shared_ptr<WorkbookModel> book_;
    std::shared_ptr<Context> context_;
    WorkbookModel snapshot_;
    std::vector<std::shared_ptr<SheetModel>> added_;
    std::optional<FileStamp> expected_;
    WriteControl control_;
    WriteOutcome outcome_;
    std::atomic<bool> finished_{false};
    bool completed_ = false;
};

class WorkbooksImpl : public Workbooks {
  public:
    WorkbooksImpl(std::shared_ptr<ApplicationModel> app, std::shared_ptr<Context> context)
        : app_(std::move(app)), context_(std::move(context)) {}
    WorkbookPtr Add() override {
        std::filesystem::path folder = context_->folder();
        if (!MakeWritableFolder(folder)) {
            throw AutomationError("the folder " + folder.string() + " cannot be written", true);
        }
        auto book = std::make_shared<WorkbookModel>();
        book->file = context_->NewFile(folder);
        app_->workbooks.push_back(book);
        return std::make_shared<WorkbookImpl>(book, context_);
    }
    WorkbookPtr Item(int index) override {
        if (index < 1 || index > static_cast<int>(app_->workbooks.size())) {
            throw AutomationError("there is no open workbook " + std::to_string(index));
        }
        return std::make_shared<WorkbookImpl>(app_->workbooks[static_cast<std::size_t>(index - 1)],
                                              context_);
    }

  private:
    std::shared_ptr<ApplicationModel> app_;
    std::shared_ptr<Context> context_;
};

class AppImpl : public Application {
  public:
    explicit AppImpl(std::shared_ptr<Context> context)
        : model_(std::make_shared<ApplicationModel>()), context_(std::move(context)) {}
    void SetVisible(bool visible) override { model_->visible = visible; }
    // Turning screen updating back on shows the work done meanwhile: every workbook that has a
    // sheet is written to its file, and a visible application shows the files.
    void SetScreenUpdating(bool on) override {
        bool refresh = on && !model_->screenUpdating;
        model_->screenUpdating = on;
        if (!refresh)
            return;
        // Every workbook with a sheet its file does not hold yet is written (in the background
        // where one is set up).
        const auto books = model_->workbooks;
        for (const auto& book : books) {
            if (std::none_of(book->sheets.begin(), book->sheets.end(),
                             [](const auto& sheet) { return !sheet->written; }))
                continue;
            auto write = std::make_shared<WriteImpl>(model_, book, context_);
            if (context_->background) {
                context_->background(write);
                continue;
            }
            write->Run();
            const WriteOutcome outcome = write->Complete();
            if (outcome.result != WriteOutcome::Result::Written)
                throw AutomationError(outcome.reason, true);
        }
    }
    WorkbooksPtr Workbooks() override { return std::make_shared<WorkbooksImpl>(model_, context_); }

  private:
    std::shared_ptr<ApplicationModel> model_;
    std::shared_ptr<Context> context_;
};

}  // namespace

XlsxSpreadsheet::XlsxSpreadsheet(Clipboard& clipboard, WorkbookViewer& viewer,
                                 std::chrono::system_clock::time_point runStart,
                                 std::function<std::filesystem::path()> folder)
    : context_(std::make_shared<Context>(
          Context{clipboard, viewer, runStart, std::move(folder), 0, nullptr})) {}

XlsxSpreadsheet::~XlsxSpreadsheet() = default;

ApplicationPtr XlsxSpreadsheet::GetObject() {
    if (!running_)
        throw AutomationError("no spreadsheet is running");
    return running_;
}

void XlsxSpreadsheet::WriteInBackground(std::function<void(std::shared_ptr<WorkbookWrite>)> start) {
    context_->background = std::move(start);
}

ApplicationPtr XlsxSpreadsheet::CreateObject() {
    running_ = std::make_shared<AppImpl>(context_);
    return running_;
}

}  // namespace tessaro::spreadsheet
