#include "reader/engine/TessaroForm.h"

namespace tessaro {

void TessaroForm::CopyToClipboard(int) {}
void TessaroForm::mnuCopyActualvalue_Click() {}
void TessaroForm::mnuCopyLoggedData_Click() {}
void TessaroForm::mnuCopyAddActual_Click() {}
void TessaroForm::mnuViewClipboard_Click() {}
void TessaroForm::mnuDecSeparatorIsComma_Click() {}

}  // namespace tessaro
