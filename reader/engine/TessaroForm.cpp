#include "reader/engine/TessaroForm.h"

namespace tessaro {

TessaroForm::TessaroForm(FormView& view, EventPump& pump, KordelFunctions& kordel,
                         Clipboard& clipboard)
    : view(view), pump(pump), kordel(kordel), clipboard(clipboard), reader(kordel, pump, view) {}

void TessaroForm::Form_Load() {}
void TessaroForm::Form_Unload(int&) {}
void TessaroForm::cmdConnect_Click() {}
void TessaroForm::cmdDisconnect_Click() {}
void TessaroForm::mnuAbout_Click() {}
void TessaroForm::mnuExit_Click() {}
void TessaroForm::MultimeterDisplay() {}
void TessaroForm::DisplayStatusInfo(const std::string&) {}
void TessaroForm::DisplayValue(const std::string&) {}

}  // namespace tessaro
