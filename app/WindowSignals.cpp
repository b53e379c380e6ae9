#include "app/WindowSignals.h"

#include <QSocketNotifier>

#include "app/StopSignals.h"
#include "form/TessaroForm.h"

namespace tessaro {

void EndWindowOnStopSignals(TessaroForm& form, QObject& owner) {
    InstallStopSignals({.hangUp = true, .restartCalls = true});
    if (StopSignalFd() < 0)
        return;
    auto* notifier = new QSocketNotifier(StopSignalFd(), QSocketNotifier::Read, &owner);
    QObject::connect(notifier, &QSocketNotifier::activated, &owner, [&form] {
        DrainStopSignalFd();
        form.EndWithoutQuestions();
    });
}

}  // namespace tessaro
