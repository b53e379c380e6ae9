// SIGTERM, SIGHUP and SIGINT end the window program promptly at any moment (in a series, with a
// message box open): the form ends as closing the window does, but asks nothing, so the
// settings are saved and the series journals completed.
#pragma once

#include <QObject>

namespace tessaro {

class TessaroForm;

// The signal handler only writes a byte to a pipe; the pipe's notifier (owned by `owner`) runs
// form.EndWithoutQuestions() from the event pump, which every loop of the program pumps.
void EndOnSignals(TessaroForm& form, QObject& owner);

}  // namespace tessaro
