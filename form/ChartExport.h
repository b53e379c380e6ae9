// The chart export of one program run, ready for F6: the .xlsx spreadsheet (its running
// instance lives as long as this object) and module mExcel, attached to the form. Each F6
// writes its workbook on a thread of its own behind the view's progress dialog, and ends with a
// status bar message naming the file.
#pragma once

#include "form/TessaroForm.h"
#include "logger/WorkbookSteps.h"
#include "logger/XlsxSpreadsheet.h"

namespace tessaro {

class ChartExport {
  public:
    // viewer shows each written workbook (the window program's opens it on the desktop).
    ChartExport(TessaroForm& form, spreadsheet::WorkbookViewer& viewer);
    ~ChartExport();
    ChartExport(const ChartExport&) = delete;
    ChartExport& operator=(const ChartExport&) = delete;

    mExcel& excel() { return excel_; }

    // The status bar message for what became of a write.
    static std::string Message(const spreadsheet::WriteOutcome& outcome);

  private:
    void Start(std::shared_ptr<spreadsheet::WorkbookWrite> write);

    TessaroForm& form_;
    spreadsheet::XlsxSpreadsheet spreadsheet_;
    mExcel excel_;
};

}  // namespace tessaro
