// The window program assembled: the main window, its Qt view, pump and clipboard, and the
// engine bound to them. main(), the benchmarks and the window's tests build it the same way.
#pragma once

#include "form/TessaroForm.h"
#include "gui/ByteMonitorBox.h"
#include "gui/LiveViews.h"
#include "gui/MainWindow.h"
#include "gui/PacedKordel.h"
#include "gui/QtClipboard.h"
#include "gui/QtEventPump.h"
#include "gui/QtFormView.h"

namespace tessaro {

class FormSettingsKeeper;

struct TessaroApp {
    // settings may be null: then nothing is restored or saved.
    TessaroApp(KordelFunctions& kordel, FormSettingsKeeper* settings);

    // Wires the controls to the handlers, runs Form_Load and shows the window.
    void Start();

    frmTessaro window;
    QtEventPump pump;
    QtFormView view{window, pump};
    QtClipboard clipboard;
    // The library as the live loop reads it: a frame's bytes gathered while events are handled.
    PacedKordel kordel;
    TessaroForm form;
    // The byte monitor txtLink, told every byte the reader reads.
    ByteMonitorBox byteMonitor{*window.txtLink};
    // The live graph, the status bar's fields and the byte monitor's pace, fed by the form's
    // live loop.
    LiveViews live{window, form, byteMonitor};
};

}  // namespace tessaro
