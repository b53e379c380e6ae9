#include "gui/TessaroApp.h"

namespace tessaro {

TessaroApp::TessaroApp(KordelFunctions& library, FormSettingsKeeper* settings)
    : kordel(library, pump), form(view, pump, kordel, clipboard) {
    form.settings = settings;
    form.reader.SetByteMonitor(byteMonitor);
}

void TessaroApp::Start() {
    window.Bind(form);
    form.Form_Load();
    window.ShowMeterChoice();
    if (!pump.Ending())
        window.show();
}

}  // namespace tessaro
