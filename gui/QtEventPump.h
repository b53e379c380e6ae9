// The event pump of the window program: QCoreApplication::processEvents().
#pragma once

#include <QElapsedTimer>

#include "reader/Interfaces.h"

namespace tessaro {

class QtEventPump : public EventPump {
  public:
    // Dispatches every waiting event; never waits. A pass through the event dispatcher costs
    // about as much when nothing waits as when something does, and the frame read pumps before
    // every byte (every 4 ms while a frame comes in): a pump that comes less than kMinGapMs
    // after the last dispatch returns at once, and what came in meanwhile is dispatched by the
    // first pump after that, at most kMinGapMs late (a click is answered no later than a
    // redraw of the screen comes). A pump after the form changed a control dispatches at once,
    // so that a new display is drawn without delay.
    void DoEvents() override;
    // Sleeps until an event arrives or maxMs have passed, then dispatches what is waiting.
    void WaitForEvents(int maxMs) override;
    bool Ending() const override { return ending_; }
    void SetEnding() { ending_ = true; }
    // The form view changed a control (a new display): the next pump draws it.
    void ControlChanged() { changed_ = true; }

    static constexpr int kMinGapMs = 20;

  private:
    bool ending_ = false;
    bool changed_ = false;
    QElapsedTimer sinceDispatch_;
};

}  // namespace tessaro
