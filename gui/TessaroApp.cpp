#include "gui/TessaroApp.h"

namespace tessaro {

TessaroApp::TessaroApp(KordelFunctions& kordel, FormSettingsKeeper* settings)
    : form(view, pump, kordel, clipboard) {
    form.settings = settings;
}

void TessaroApp::Start() {
    window.Bind(form);
    form.Form_Load();
    window.ShowMeterChoice();
    if (!pump.Ending())
        window.show();
}

}  // namespace tessaro
