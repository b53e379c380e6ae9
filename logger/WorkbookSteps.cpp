#include "logger/WorkbookSteps.h"

namespace tessaro {

using spreadsheet::AutomationError;

mExcel::mExcel(spreadsheet::AutomationServer& server, FormView& view)
    : server_(server), view_(view) {}

namespace {

// The connection error; where the workbook itself cannot be made or written (a folder that
// cannot be written, a full disk) the box gives the reason as its informative text, and the
// status bar says it too.
void ConnectionError(FormView& view, const AutomationError* error) {
    if (error != nullptr && error->workbookUnavailable) {
        const std::string reason = std::string(error->what()) + ".";
        view.ShowStatus("The Excel diagram was not created: " + reason);
        view.MsgBoxInformative("Could not connect to EXCEL!", reason, vbOKOnly | vbCritical,
                               "ERROR!");
        return;
    }
    view.MsgBox("Could not connect to EXCEL!", vbOKOnly | vbCritical, "ERROR!");
}

}  // namespace

bool mExcel::ConnectSpreadsheet() {
    // 1. The running instance, made visible.
    try {
        ExcelApp = server_.GetObject();
        ExcelApp->SetVisible(true);
        return true;
    } catch (const AutomationError&) {
    }
    // 2. A new instance with a new workbook; 4. made visible.
    try {
        ExcelApp = server_.CreateObject();
        ExcelBook = ExcelApp->Workbooks()->Add();
        ExcelApp->SetVisible(true);
        return true;
    } catch (const AutomationError& error) {
        // 3. Every later step needs the application: the export ends here.
        ExcelApp.reset();
        ConnectionError(view_, &error);
        return false;
    }
}

spreadsheet::WorkbookPtr mExcel::AddWorkbook() {
    return ExcelApp->Workbooks()->Add();
}

void mExcel::OpenWorksheet(int newSheet) {
    addedSheet_.reset();
    // A failing step is recovered by adding a workbook; the routine goes on with the next step.
    try {
        ExcelBook = ExcelApp->Workbooks()->Item(1);
    } catch (const AutomationError&) {
        ExcelBook = AddWorkbook();
    }
    if (newSheet == 1) {
        try {
            addedSheet_ = ExcelBook->Worksheets()->Add();
        } catch (const AutomationError&) {
            ExcelBook = AddWorkbook();
        }
    }
    try {
        ExcelSheet = ExcelBook->Worksheets()->Item(1);
    } catch (const AutomationError&) {
        ExcelBook = AddWorkbook();
        // Going on would name, fill and chart the sheet of an earlier export.
        ExcelSheet.reset();
        throw AutomationError("the workbook has no worksheet to put the data on");
    }
}

void mExcel::NameSheet(std::string& name) {
    if (name.empty())
        return;
    while (SheetExists(name)) {
        ++SheetNameCounter;
        // Appended piece by piece: GCC 12 misreads "_" + std::to_string(...) in a Release build
        // as an overlapping copy (-Wrestrict).
        name += '_';
        name += std::to_string(SheetNameCounter);
    }
    ExcelSheet->SetName(name);
}

bool mExcel::SheetExists(const std::string& name) {
    spreadsheet::SheetsPtr sheets = ExcelBook->Sheets();
    int count = sheets->Count();
    for (int i = 1; i <= count; ++i) {
        if (sheets->Item(i)->Name() == name)
            return true;
    }
    return false;
}

void mExcel::PasteAtCell(int column, int row) {
    ExcelSheet->Cells(row, column)->Select();
    ExcelSheet->Paste();
}

void mExcel::DrawChart(const std::string& title, const std::string& xTitle,
                       const std::string& yTitle, double xMin, double xMax, double yMin,
                       double yMax) {
    using namespace spreadsheet;
    ExcelApp->SetScreenUpdating(false);
    RangePtr r = ExcelSheet->UsedRange();
    ChartPtr chart = ExcelSheet->ChartObjects()->Add(50, 40, 400, 250)->Chart();
    chart->SetChartType(xlXYScatterSmoothNoMarkers);
    chart->SetSourceData(r, xlColumns);
    for (int axis : {xlCategory, xlValue}) {
        chart->Axes(axis)->SetHasMajorGridlines(true);
        chart->Axes(axis)->SetHasMinorGridlines(false);
    }
    for (int axis : {xlCategory, xlValue}) {
        chart->Axes(axis)->SetMajorTickMark(xlTickMarkInside);
        chart->Axes(axis)->SetMinorTickMark(xlTickMarkInside);
        chart->Axes(axis)->SetTickLabelPosition(xlTickLabelPositionLow);
        chart->Axes(axis)->TickLabels()->SetNumberFormat("General");
    }
    InteriorPtr interior = chart->PlotArea()->Interior();
    interior->SetColorIndex(2);         // white
    interior->SetPatternColorIndex(1);  // black
    interior->SetPattern(xlSolid);
    chart->SetHasLegend(false);
    chart->SetHasTitle(true);
    chart->ChartTitle()->Characters()->SetText(title);
    chart->Axes(xlCategory, xlPrimary)->SetHasTitle(true);
    chart->Axes(xlCategory, xlPrimary)->AxisTitle()->Characters()->SetText(xTitle);
    chart->Axes(xlValue, xlPrimary)->SetHasTitle(true);
    chart->Axes(xlValue, xlPrimary)->AxisTitle()->Characters()->SetText(yTitle);
    if (xMax - xMin != 0) {
        chart->Axes(xlCategory)->SetMaximumScale(xMax);
        chart->Axes(xlCategory)->SetMinimumScale(xMin);
    }
    if (yMax - yMin != 0) {
        chart->Axes(xlValue)->SetMaximumScale(yMax);
        chart->Axes(xlValue)->SetMinimumScale(yMin);
    }
    ExcelApp->SetScreenUpdating(true);
}

void mExcel::AbandonExport(const AutomationError& error) {
    if (addedSheet_) {
        try {
            addedSheet_->Delete();
        } catch (const AutomationError&) {
        }
        ExcelSheet.reset();  // it was the sheet just taken back
        addedSheet_.reset();
    }
    if (ExcelApp) {
        try {
            ExcelApp->SetScreenUpdating(true);
        } catch (const AutomationError&) {
        }
    }
    if (error.workbookUnavailable) {
        ConnectionError(view_, &error);
    } else {
        const std::string text =
            std::string("The Excel diagram was not created: ") + error.what() + ".";
        view_.ShowStatus(text);
        view_.MsgBox(text, vbOKOnly | vbCritical);
    }
}

}  // namespace tessaro
