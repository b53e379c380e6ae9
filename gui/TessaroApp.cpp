#include "gui/TessaroApp.h"

namespace tessaro {

TessaroApp::TessaroApp(KordelFunctions& library, IniWizard* settings)
    : kordel(library, pump), form(view, pump, kordel, clipboard) {
    form.settings = settings;
}

void TessaroApp::Start() {
    window.Bind(form);
    form.Form_Load();
    if (!pump.Ending())
        window.show();
}

}  // namespace tessaro
