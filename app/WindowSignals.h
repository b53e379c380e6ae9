// SIGTERM, SIGHUP and SIGINT end the window program promptly at any moment (in a series, with a
// message box open): the form ends as closing the window does, but asks nothing, so the
// settings are saved and the series journals completed.
#pragma once

#include <QObject>

namespace tessaro {

class TessaroForm;

// Installs the stop signals (app/StopSignals.h) and watches their pipe with a notifier owned by
// `owner`, which runs form.EndWithoutQuestions() from the event pump that every loop of the
// program pumps.
void EndWindowOnStopSignals(TessaroForm& form, QObject& owner);

}  // namespace tessaro
