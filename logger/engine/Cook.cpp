#include "reader/engine/TessaroForm.h"

namespace tessaro {

void TessaroForm::CheckCooked() {}
void TessaroForm::Cook(std::string&) {}
void TessaroForm::chkCook_Click() {}
void TessaroForm::txtCookA_Change() {}
void TessaroForm::txtCookB_Change() {}

}  // namespace tessaro
