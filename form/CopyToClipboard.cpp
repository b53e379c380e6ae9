// Clipboard export: the actual value or the logged series as plain text, optionally with a
// decimal comma, and the clipboard viewer.
#include "form/TessaroForm.h"
#include "logger/TextRoutines.h"

namespace tessaro {

// mode 0: the big display alone; 1: LoggedData alone; 2: the clipboard's text, CR LF, then the
// big display. The comma option acts on the new text only, never on what was on the clipboard.
void TessaroForm::CopyToClipboard(int mode) {
    std::string v;
    if (mode == 0 || mode == 2) {
        v = view.Text("lblValue");
    } else if (mode == 1) {
        v = LoggedData;
    }
    if (view.Value("mnuDecSeparatorIsComma") != 0)
        v = StringLIB1::ReplaceAll(v, ".", ",");
    if (mode == 0 || mode == 1) {
        clipboard.Clear();
    } else {
        v = clipboard.GetText() + "\r\n" + v;
    }
    clipboard.SetText(v);
}

void TessaroForm::mnuCopyActualvalue_Click() {
    CopyToClipboard(0);
}
void TessaroForm::mnuCopyLoggedData_Click() {
    CopyToClipboard(1);
}
void TessaroForm::mnuCopyAddActual_Click() {
    CopyToClipboard(2);
}

void TessaroForm::mnuViewClipboard_Click() {
    view.ShowClipboardViewer(clipboard.GetText());
}

void TessaroForm::mnuDecSeparatorIsComma_Click() {
    view.SetValue("mnuDecSeparatorIsComma", view.Value("mnuDecSeparatorIsComma") != 0 ? 0 : 1);
}

}  // namespace tessaro
