// The spreadsheet automation layer: the objects and members through which the chart export
// (mExcel) drives a spreadsheet program, each with the name and argument order of the
// spreadsheet's automation model. Only the members the export calls are here.
//
// A member that the spreadsheet cannot carry out throws AutomationError, as a failed automation
// call raises a run-time error; the caller decides what recovers. Object references are shared:
// a reference kept by the caller stays valid while the spreadsheet keeps the object.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace tessaro::spreadsheet {

class AutomationError : public std::runtime_error {
  public:
    // workbookUnavailable: the workbook itself cannot be created or written (as when the
    // spreadsheet program cannot be reached), not just this one call refused.
    explicit AutomationError(const std::string& what, bool workbookUnavailable = false)
        : std::runtime_error(what), workbookUnavailable(workbookUnavailable) {}
    bool workbookUnavailable;
};

// The constants of the spreadsheet's automation model that the export passes.
enum : int {
    xlCategory = 1,                   // Axes(xlCategory): the x axis of an XY chart
    xlValue = 2,                      // Axes(xlValue)
    xlPrimary = 1,                    // axis group
    xlColumns = 2,                    // SetSourceData: series in columns
    xlXYScatterSmoothNoMarkers = 73,  // ChartType
    xlTickMarkInside = 2,             // MajorTickMark, MinorTickMark
    xlTickMarkOutside = 3,
    xlTickMarkCross = 4,
    xlTickMarkNone = -4142,
    xlTickLabelPositionLow = -4134,  // TickLabelPosition
    xlTickLabelPositionHigh = -4127,
    xlTickLabelPositionNextToAxis = 4,
    xlTickLabelPositionNone = -4142,
    xlSolid = 1,  // Interior.Pattern
};

class Application;
class Workbooks;
class Workbook;
class Worksheets;
class Sheets;
class Sheet;
class Worksheet;
class Range;
class ChartObjects;
class ChartObject;
class Chart;
class Axis;
class TickLabels;
class PlotArea;
class Interior;
class ChartTitle;
class AxisTitle;
class Characters;

using ApplicationPtr = std::shared_ptr<Application>;
using WorkbooksPtr = std::shared_ptr<Workbooks>;
using WorkbookPtr = std::shared_ptr<Workbook>;
using WorksheetsPtr = std::shared_ptr<Worksheets>;
using SheetsPtr = std::shared_ptr<Sheets>;
using SheetPtr = std::shared_ptr<Sheet>;
using WorksheetPtr = std::shared_ptr<Worksheet>;
using RangePtr = std::shared_ptr<Range>;
using ChartObjectsPtr = std::shared_ptr<ChartObjects>;
using ChartObjectPtr = std::shared_ptr<ChartObject>;
using ChartPtr = std::shared_ptr<Chart>;
using AxisPtr = std::shared_ptr<Axis>;
using TickLabelsPtr = std::shared_ptr<TickLabels>;
using PlotAreaPtr = std::shared_ptr<PlotArea>;
using InteriorPtr = std::shared_ptr<Interior>;
using ChartTitlePtr = std::shared_ptr<ChartTitle>;
using AxisTitlePtr = std::shared_ptr<AxisTitle>;
using CharactersPtr = std::shared_ptr<Characters>;

// The class "Excel.Application": its running instance, or a new one.
class AutomationServer {
  public:
    virtual ~AutomationServer() = default;
    // The running instance (GetObject with no file name); throws when none is running.
    virtual ApplicationPtr GetObject() = 0;
    // A new instance (CreateObject); throws when none can be started.
    virtual ApplicationPtr CreateObject() = 0;
};

class Application {
  public:
    virtual ~Application() = default;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetScreenUpdating(bool on) = 0;
    virtual WorkbooksPtr Workbooks() = 0;
};

class Workbooks {
  public:
    virtual ~Workbooks() = default;
    virtual WorkbookPtr Add() = 0;
    virtual WorkbookPtr Item(int index) = 0;  // Workbooks(index), 1-based
};

class Workbook {
  public:
    virtual ~Workbook() = default;
    virtual WorksheetsPtr Worksheets() = 0;
    virtual SheetsPtr Sheets() = 0;  // worksheets and chart sheets, in tab order
};

class Worksheets {
  public:
    virtual ~Worksheets() = default;
    // A new worksheet before the active sheet; it becomes the active sheet.
    virtual WorksheetPtr Add() = 0;
    virtual WorksheetPtr Item(int index) = 0;  // Worksheets(index), 1-based
};

class Sheets {
  public:
    virtual ~Sheets() = default;
    virtual int Count() = 0;
    virtual SheetPtr Item(int index) = 0;  // 1-based
};

class Sheet {
  public:
    virtual ~Sheet() = default;
    virtual std::string Name() = 0;
};

class Worksheet : public Sheet {
  public:
    virtual void SetName(const std::string& name) = 0;
    virtual RangePtr Cells(int row, int column) = 0;  // 1-based
    // Pastes the clipboard's text at the selection: one row a line, one column a TAB field.
    virtual void Paste() = 0;
    virtual RangePtr UsedRange() = 0;
    virtual ChartObjectsPtr ChartObjects() = 0;
    // Removes the sheet from its workbook (used to take back a sheet of an export that failed).
    virtual void Delete() = 0;
};

class Range {
  public:
    virtual ~Range() = default;
    virtual void Select() = 0;
};

class ChartObjects {
  public:
    virtual ~ChartObjects() = default;
    // A chart embedded in the sheet; position and size in points.
    virtual ChartObjectPtr Add(double left, double top, double width, double height) = 0;
};

class ChartObject {
  public:
    virtual ~ChartObject() = default;
    virtual ChartPtr Chart() = 0;
};

class Chart {
  public:
    virtual ~Chart() = default;
    virtual void SetChartType(int type) = 0;
    virtual void SetSourceData(const RangePtr& source, int plotBy) = 0;
    virtual AxisPtr Axes(int type) = 0;  // the primary group's
    virtual AxisPtr Axes(int type, int group) = 0;
    virtual PlotAreaPtr PlotArea() = 0;
    virtual void SetHasLegend(bool has) = 0;
    virtual void SetHasTitle(bool has) = 0;
    virtual ChartTitlePtr ChartTitle() = 0;
};

class Axis {
  public:
    virtual ~Axis() = default;
    virtual void SetHasMajorGridlines(bool has) = 0;
    virtual void SetHasMinorGridlines(bool has) = 0;
    virtual void SetMajorTickMark(int mark) = 0;
    virtual void SetMinorTickMark(int mark) = 0;
    virtual void SetTickLabelPosition(int position) = 0;
    virtual TickLabelsPtr TickLabels() = 0;
    virtual void SetHasTitle(bool has) = 0;
    virtual AxisTitlePtr AxisTitle() = 0;
    virtual void SetMaximumScale(double value) = 0;
    virtual void SetMinimumScale(double value) = 0;
};

class TickLabels {
  public:
    virtual ~TickLabels() = default;
    virtual void SetNumberFormat(const std::string& format) = 0;
};

class PlotArea {
  public:
    virtual ~PlotArea() = default;
    virtual InteriorPtr Interior() = 0;
};

class Interior {
  public:
    virtual ~Interior() = default;
    virtual void SetColorIndex(int index) = 0;
    virtual void SetPatternColorIndex(int index) = 0;
    virtual void SetPattern(int pattern) = 0;
};

class ChartTitle {
  public:
    virtual ~ChartTitle() = default;
    virtual CharactersPtr Characters() = 0;
};

class AxisTitle {
  public:
    virtual ~AxisTitle() = default;
    virtual CharactersPtr Characters() = 0;
};

class Characters {
  public:
    virtual ~Characters() = default;
    virtual void SetText(const std::string& text) = 0;
};

}  // namespace tessaro::spreadsheet
