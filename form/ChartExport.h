// The chart export of one program run, ready for F6: the .xlsx spreadsheet (its running
// instance lives as long as this object) and module mExcel, attached to the form.
#pragma once

#include "logger/XlsxSpreadsheet.h"
#include "logger/WorkbookSteps.h"
#include "form/TessaroForm.h"

namespace tessaro {

class ChartExport {
  public:
    // viewer shows each written workbook (the window program's opens it on the desktop).
    ChartExport(TessaroForm& form, spreadsheet::WorkbookViewer& viewer)
        : form_(form), spreadsheet_(form.clipboard, viewer), excel_(spreadsheet_, form.view) {
        form_.excel = &excel_;
    }
    ~ChartExport() {
        if (form_.excel == &excel_)
            form_.excel = nullptr;
    }
    ChartExport(const ChartExport&) = delete;
    ChartExport& operator=(const ChartExport&) = delete;

    mExcel& excel() { return excel_; }

  private:
    TessaroForm& form_;
    spreadsheet::XlsxSpreadsheet spreadsheet_;
    mExcel excel_;
};

}  // namespace tessaro
