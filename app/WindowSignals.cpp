#include "app/WindowSignals.h"

#include <QSocketNotifier>

#include "app/StopSignals.h"
#include "gui/TessaroApp.h"

namespace tessaro {

void EndWindowOnStopSignals(TessaroApp& app) {
    InstallStopSignals({.hangUp = true, .restartCalls = true});
    if (StopSignalFd() < 0)
        return;
    auto* notifier = new QSocketNotifier(StopSignalFd(), QSocketNotifier::Read, &app.window);
    QObject::connect(notifier, &QSocketNotifier::activated, &app.window, [&app] {
        DrainStopSignalFd();
        app.view.SetUnattended();
        app.form.EndWithoutQuestions();
    });
}

}  // namespace tessaro
