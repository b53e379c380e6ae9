#include "gui/QtEventPump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace tessaro {

void QtEventPump::DoEvents() {
    if (!changed_ && sinceDispatch_.isValid() && sinceDispatch_.elapsed() < kMinGapMs)
        return;
    changed_ = false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    sinceDispatch_.start();
}

void QtEventPump::WaitForEvents(int maxMs) {
    // The timer bounds the wait: its expiry is an event of its own that wakes the loop.
    QTimer bound;
    bound.setSingleShot(true);
    bound.start(maxMs < 0 ? 0 : maxMs);
    changed_ = false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    sinceDispatch_.start();
}

}  // namespace tessaro
