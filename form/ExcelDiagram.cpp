#include "form/TessaroForm.h"
#include "logger/WorkbookSteps.h"

namespace tessaro {

void TessaroForm::ExcelDiagram() {
    if (excel == nullptr)
        return;
    // One workbook write at a time: an F6 while the last one is still writing waits for it (a
    // second or two at most), so that its sheet follows the other in the same workbook.
    if (workbookWrite) {
        const auto work = workbookWrite;
        while (!work->Finished()) {
            pump.WaitForEvents(10);
            if (pump.Ending())
                return;
        }
        if (workbookWrite == work)
            work->Finish();
    }
    CopyToClipboard(1);
    if (!excel->ConnectSpreadsheet())
        return;
    try {
        excel->OpenWorksheet(1);
        std::string name = "Tessaro";
        excel->NameSheet(name);
        excel->PasteAtCell(2, 5);
        excel->DrawChart("", "t/s", "", 0, SampleTime, 0, 0);
    } catch (const spreadsheet::AutomationError& error) {
        excel->AbandonExport(error);
    }
}

void TessaroForm::mnuCreateEXCELdiagram_Click() {
    ExcelDiagram();
}

}  // namespace tessaro
