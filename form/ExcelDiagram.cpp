#include "logger/WorkbookSteps.h"
#include "form/TessaroForm.h"

namespace tessaro {

void TessaroForm::ExcelDiagram() {
    if (excel == nullptr)
        return;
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
