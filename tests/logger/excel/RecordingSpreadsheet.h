// A spreadsheet that records every automation call the chart export makes, as one line each:
// "Excel.Workbooks.Add", "Sheet1.Name = Tessaro", "Chart1.Axes(1, 1).AxisTitle.Characters.Text
// = t/s". Navigation to a sub-object (Axes, TickLabels, PlotArea, ...) is not a line of its own;
// its path is part of the line of the call made on it. A call whose line is in `failing` or
// `unavailable` throws, as a refused automation call does.
#pragma once

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "logger/Spreadsheet.h"

namespace tessaro::testing {

using namespace tessaro::spreadsheet;

struct CallLog {
    std::vector<std::string> calls;
    std::set<std::string> failing;      // refused calls
    std::set<std::string> unavailable;  // calls that find the workbook cannot be written

    void Record(const std::string& line) {
        calls.push_back(line);
        if (failing.count(line) != 0)
            throw AutomationError(line + " was refused");
        if (unavailable.count(line) != 0)
            throw AutomationError("the disk is full", true);
    }
};

inline std::string Num(double v) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << v;
    return out.str();
}
inline std::string Bool(bool v) {
    return v ? "True" : "False";
}

class RecCharacters : public Characters {
  public:
    RecCharacters(CallLog& log, std::string path) : log_(log), path_(std::move(path)) {}
    void SetText(const std::string& text) override { log_.Record(path_ + ".Text = " + text); }

  private:
    CallLog& log_;
    std::string path_;
};

class RecTitle : public ChartTitle, public AxisTitle {
  public:
    RecTitle(CallLog& log, std::string path) : log_(log), path_(std::move(path)) {}
    CharactersPtr Characters() override {
        return std::make_shared<RecCharacters>(log_, path_ + ".Characters");
    }

  private:
    CallLog& log_;
    std::string path_;
};

class RecTickLabels : public TickLabels {
  public:
    RecTickLabels(CallLog& log, std::string path) : log_(log), path_(std::move(path)) {}
    void SetNumberFormat(const std::string& f) override {
        log_.Record(path_ + ".NumberFormat = " + f);
    }

  private:
    CallLog& log_;
    std::string path_;
};

class RecAxis : public Axis {
  public:
    RecAxis(CallLog& log, std::string path) : log_(log), path_(std::move(path)) {}
    void SetHasMajorGridlines(bool v) override { Set("HasMajorGridlines", Bool(v)); }
    void SetHasMinorGridlines(bool v) override { Set("HasMinorGridlines", Bool(v)); }
    void SetMajorTickMark(int v) override { Set("MajorTickMark", Num(v)); }
    void SetMinorTickMark(int v) override { Set("MinorTickMark", Num(v)); }
    void SetTickLabelPosition(int v) override { Set("TickLabelPosition", Num(v)); }
    TickLabelsPtr TickLabels() override {
        return std::make_shared<RecTickLabels>(log_, path_ + ".TickLabels");
    }
    void SetHasTitle(bool v) override { Set("HasTitle", Bool(v)); }
    AxisTitlePtr AxisTitle() override {
        return std::make_shared<RecTitle>(log_, path_ + ".AxisTitle");
    }
    void SetMaximumScale(double v) override { Set("MaximumScale", Num(v)); }
    void SetMinimumScale(double v) override { Set("MinimumScale", Num(v)); }

  private:
    void Set(const char* member, const std::string& value) {
        log_.Record(path_ + "." + member + " = " + value);
    }
    CallLog& log_;
    std::string path_;
};

class RecInterior : public Interior {
  public:
    RecInterior(CallLog& log, std::string path) : log_(log), path_(std::move(path)) {}
    void SetColorIndex(int v) override { log_.Record(path_ + ".ColorIndex = " + Num(v)); }
    void SetPatternColorIndex(int v) override {
        log_.Record(path_ + ".PatternColorIndex = " + Num(v));
    }
    void SetPattern(int v) override { log_.Record(path_ + ".Pattern = " + Num(v)); }

  private:
    CallLog& log_;
    std::string path_;
};

class RecPlotArea : public PlotArea {
  public:
    RecPlotArea(CallLog& log, std::string path) : log_(log), path_(std::move(path)) {}
    InteriorPtr Interior() override {
        return std::make_shared<RecInterior>(log_, path_ + ".Interior");
    }

  private:
    CallLog& log_;
    std::string path_;
};

class RecRange : public Range {
  public:
    RecRange(CallLog& log, std::string path) : path(std::move(path)), log_(log) {}
    void Select() override { log_.Record(path + ".Select"); }
    std::string path;

  private:
    CallLog& log_;
};

class RecChart : public Chart, public ChartObject, public std::enable_shared_from_this<RecChart> {
  public:
    RecChart(CallLog& log, std::string name) : log_(log), name_(std::move(name)) {}
    ChartPtr Chart() override {
        log_.Record(name_ + ".Chart");
        return shared_from_this();
    }
    void SetChartType(int v) override { log_.Record(name_ + ".ChartType = " + Num(v)); }
    void SetSourceData(const RangePtr& source, int plotBy) override {
        auto range = std::dynamic_pointer_cast<RecRange>(source);
        log_.Record(name_ + ".SetSourceData(" + (range ? range->path : "?") + ", " + Num(plotBy) +
                    ")");
    }
    AxisPtr Axes(int type) override {
        return std::make_shared<RecAxis>(log_, name_ + ".Axes(" + Num(type) + ")");
    }
    AxisPtr Axes(int type, int group) override {
        return std::make_shared<RecAxis>(log_,
                                         name_ + ".Axes(" + Num(type) + ", " + Num(group) + ")");
    }
    PlotAreaPtr PlotArea() override {
        return std::make_shared<RecPlotArea>(log_, name_ + ".PlotArea");
    }
    void SetHasLegend(bool v) override { log_.Record(name_ + ".HasLegend = " + Bool(v)); }
    void SetHasTitle(bool v) override { log_.Record(name_ + ".HasTitle = " + Bool(v)); }
    ChartTitlePtr ChartTitle() override {
        return std::make_shared<RecTitle>(log_, name_ + ".ChartTitle");
    }

  private:
    CallLog& log_;
    std::string name_;
};

struct RecBook;

// A worksheet, known in the log by the name it was created with ("Sheet1").
class RecSheet : public Worksheet {
  public:
    RecSheet(CallLog& log, RecBook& book, std::string label)
        : name(label), label(std::move(label)), log_(log), book_(book) {}
    std::string Name() override {
        log_.Record(label + ".Name");
        return name;
    }
    void SetName(const std::string& n) override {
        log_.Record(label + ".Name = " + n);
        name = n;
    }
    RangePtr Cells(int row, int column) override {
        return std::make_shared<RecRange>(log_,
                                          label + ".Cells(" + Num(row) + ", " + Num(column) + ")");
    }
    void Paste() override { log_.Record(label + ".Paste"); }
    RangePtr UsedRange() override {
        log_.Record(label + ".UsedRange");
        return std::make_shared<RecRange>(log_, label + ".UsedRange");
    }
    ChartObjectsPtr ChartObjects() override;
    void Delete() override;

    std::string name;
    std::string label;

  private:
    CallLog& log_;
    RecBook& book_;
};

class RecChartObjects : public ChartObjects {
  public:
    RecChartObjects(CallLog& log, std::string path, int& charts)
        : log_(log), path_(std::move(path)), charts_(charts) {}
    ChartObjectPtr Add(double l, double t, double w, double h) override {
        log_.Record(path_ + ".Add(" + Num(l) + ", " + Num(t) + ", " + Num(w) + ", " + Num(h) + ")");
        return std::make_shared<RecChart>(log_, "Chart" + Num(++charts_));
    }

  private:
    CallLog& log_;
    std::string path_;
    int& charts_;
};

// A workbook: its sheets in tab order; a new worksheet goes first (the active one is first).
struct RecBook : Workbook, std::enable_shared_from_this<RecBook> {
    RecBook(CallLog& log, std::string label, int& sheetsMade, int& charts)
        : label(std::move(label)), log(log), sheetsMade(sheetsMade), charts(charts) {}

    WorksheetsPtr Worksheets() override;
    SheetsPtr Sheets() override;
    // Adds a sheet that was there before the export (a user's sheet).
    void Preset(const std::string& name) {
        auto sheet = std::make_shared<RecSheet>(log, *this, "Sheet" + Num(++sheetsMade));
        sheet->name = name;
        sheets.push_back(sheet);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& s : sheets)
            names.push_back(s->name);
        return names;
    }

    std::string label;
    std::vector<std::shared_ptr<RecSheet>> sheets;
    CallLog& log;
    int& sheetsMade;
    int& charts;
};

class RecWorksheets : public Worksheets {
  public:
    explicit RecWorksheets(std::shared_ptr<RecBook> book) : book_(std::move(book)) {}
    WorksheetPtr Add() override {
        book_->log.Record(book_->label + ".Worksheets.Add");
        auto sheet =
            std::make_shared<RecSheet>(book_->log, *book_, "Sheet" + Num(++book_->sheetsMade));
        book_->sheets.insert(book_->sheets.begin(), sheet);
        return sheet;
    }
    WorksheetPtr Item(int index) override {
        book_->log.Record(book_->label + ".Worksheets(" + Num(index) + ")");
        if (index < 1 || index > static_cast<int>(book_->sheets.size())) {
            throw AutomationError("no worksheet " + Num(index));
        }
        return book_->sheets[static_cast<std::size_t>(index - 1)];
    }

  private:
    std::shared_ptr<RecBook> book_;
};

class RecSheets : public Sheets {
  public:
    explicit RecSheets(std::shared_ptr<RecBook> book) : book_(std::move(book)) {}
    int Count() override { return static_cast<int>(book_->sheets.size()); }
    SheetPtr Item(int index) override {
        return book_->sheets.at(static_cast<std::size_t>(index - 1));
    }

  private:
    std::shared_ptr<RecBook> book_;
};

inline WorksheetsPtr RecBook::Worksheets() {
    return std::make_shared<RecWorksheets>(shared_from_this());
}
inline SheetsPtr RecBook::Sheets() {
    return std::make_shared<RecSheets>(shared_from_this());
}

inline ChartObjectsPtr RecSheet::ChartObjects() {
    return std::make_shared<RecChartObjects>(log_, label + ".ChartObjects", book_.charts);
}
inline void RecSheet::Delete() {
    log_.Record(label + ".Delete");
    std::erase_if(book_.sheets, [&](const auto& s) { return s.get() == this; });
}

class RecApp : public Application, public Workbooks, public std::enable_shared_from_this<RecApp> {
  public:
    explicit RecApp(CallLog& log) : log_(log) {}
    void SetVisible(bool v) override { log_.Record("Excel.Visible = " + Bool(v)); }
    void SetScreenUpdating(bool v) override { log_.Record("Excel.ScreenUpdating = " + Bool(v)); }
    WorkbooksPtr Workbooks() override { return shared_from_this(); }
    WorkbookPtr Add() override {
        log_.Record("Excel.Workbooks.Add");
        books.push_back(
            std::make_shared<RecBook>(log_, "Book" + Num(++booksMade_), sheetsMade_, charts_));
        for (int i = 0; i < sheetsInNewBook; ++i)
            books.back()->Preset("Sheet" + Num(i + 1));
        return books.back();
    }
    WorkbookPtr Item(int index) override {
        log_.Record("Excel.Workbooks(" + Num(index) + ")");
        if (index < 1 || index > static_cast<int>(books.size())) {
            throw AutomationError("no workbook " + Num(index));
        }
        return books[static_cast<std::size_t>(index - 1)];
    }
    std::vector<std::shared_ptr<RecBook>> books;
    int sheetsInNewBook = 0;  // Excel's new workbooks have sheets; ours have none

  private:
    CallLog& log_;
    int booksMade_ = 0;
    int sheetsMade_ = 0;
    int charts_ = 0;
};

// The class "Excel.Application": `running` is the instance GetObject finds (none at first);
// CreateObject starts one with no workbook.
class RecExcel : public AutomationServer {
  public:
    CallLog log;
    std::shared_ptr<RecApp> running;

    ApplicationPtr GetObject() override {
        log.Record("GetObject");
        if (!running)
            throw AutomationError("not running");
        return running;
    }
    ApplicationPtr CreateObject() override {
        log.Record("CreateObject");
        running = std::make_shared<RecApp>(log);
        return running;
    }
    // A running instance with one workbook holding sheets of these names.
    std::shared_ptr<RecBook> RunningWithBook(const std::vector<std::string>& names) {
        running = std::make_shared<RecApp>(log);
        running->Add();
        for (const auto& n : names)
            running->books[0]->Preset(n);
        log.calls.clear();
        return running->books[0];
    }
};

}  // namespace tessaro::testing
