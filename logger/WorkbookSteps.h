// Module mExcel: the steps of the chart export and the spreadsheet objects they work on, kept
// from one export to the next for the whole program run. TessaroForm::ExcelDiagram runs the steps.
#pragma once

#include <string>

#include "logger/Spreadsheet.h"
#include "reader/Interfaces.h"

namespace tessaro {

class mExcel {
  public:
    // server: the spreadsheet class to attach to or start; view: for the message boxes.
    mExcel(spreadsheet::AutomationServer& server, FormView& view);

    spreadsheet::ApplicationPtr ExcelApp;
    spreadsheet::WorkbookPtr ExcelBook;
    spreadsheet::WorksheetPtr ExcelSheet;
    int SheetNameCounter = 0;  // last suffix used for sheet names; never reset during a run

    // Attaches to the running spreadsheet or starts one (with a new workbook) and makes it
    // visible. Returns false after the message "Could not connect to EXCEL!".
    bool ConnectSpreadsheet();
    // Sets ExcelBook to the first workbook and, with newSheet 1, adds a worksheet; ExcelSheet
    // is then the first worksheet. Adds a workbook where there is none.
    void OpenWorksheet(int newSheet);
    // Makes name unique in ExcelBook (suffixes "_1", "_2", ... from SheetNameCounter) and gives
    // it to ExcelSheet; name is changed to the name used.
    void NameSheet(std::string& name);
    // True when a sheet of ExcelBook bears exactly that name (case counts).
    bool SheetExists(const std::string& name);
    // Selects Cells(row, column) of ExcelSheet and pastes the clipboard there. Column first.
    void PasteAtCell(int column, int row);
    // The smoothed XY chart over the used range of ExcelSheet. A scale whose maximum and
    // minimum are equal is left to the spreadsheet.
    void DrawChart(const std::string& title, const std::string& xTitle, const std::string& yTitle,
                   double xMin, double xMax, double yMin, double yMax);

    // NameSheet, PasteAtCell and DrawChart throw spreadsheet::AutomationError when the
    // spreadsheet refuses a call. This ends such an export: the sheet it added is taken back (so
    // the workbook and its file keep no half-built sheet), screen updating is on again, and the
    // user is told why.
    void AbandonExport(const spreadsheet::AutomationError& error);

  private:
    spreadsheet::WorkbookPtr AddWorkbook();

    spreadsheet::AutomationServer& server_;
    FormView& view_;
    spreadsheet::WorksheetPtr addedSheet_;  // the sheet the current export added
};

}  // namespace tessaro
