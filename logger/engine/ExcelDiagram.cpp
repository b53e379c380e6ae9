#include "reader/engine/TessaroForm.h"

namespace tessaro {

void TessaroForm::ExcelDiagram() {}
void TessaroForm::mnuCreateEXCELdiagram_Click() {}

}  // namespace tessaro
