// The window program assembled: the main window, its Qt view, pump and clipboard, and the
// engine bound to them. main(), the benchmarks and the window's tests build it the same way.
#pragma once

#include "reader/engine/TessaroForm.h"
#include "reader/gui/QtClipboard.h"
#include "reader/gui/QtEventPump.h"
#include "reader/gui/QtFormView.h"
#include "reader/gui/frmTessaro.h"

namespace tessaro {

class IniWizard;

struct TessaroApp {
    // settings may be null: then nothing is restored or saved.
    TessaroApp(KordelFunctions& kordel, IniWizard* settings);

    // Wires the controls to the handlers, runs Form_Load and shows the window.
    void Start();

    frmTessaro window;
    QtEventPump pump;
    QtFormView view{window, pump};
    QtClipboard clipboard;
    TessaroForm form;
};

}  // namespace tessaro
