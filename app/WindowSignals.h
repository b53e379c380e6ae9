// SIGTERM, SIGHUP and SIGINT end the window program promptly at any moment (in a series, with a
// message box open): the form ends as closing the window does, but asks nothing, so the
// settings are saved and the series journals completed. Nobody is there to answer a box then:
// what the end would say in one (a settings file that cannot be read or saved) goes to
// standard error and the status bar instead.
#pragma once

#include <QObject>

namespace tessaro {

struct TessaroApp;

// Installs the stop signals (app/StopSignals.h) and watches their pipe with a notifier owned by
// the window, which makes the view unattended and runs form.EndWithoutQuestions() from the
// event pump that every loop of the program pumps.
void EndWindowOnStopSignals(TessaroApp& app);

}  // namespace tessaro
