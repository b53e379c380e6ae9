// The event pump of the window program: QCoreApplication::processEvents().
#pragma once

#include "reader/Interfaces.h"

namespace tessaro {

class QtEventPump : public EventPump {
  public:
    // Dispatches every waiting event; never waits.
    void DoEvents() override;
    // Sleeps until an event arrives or maxMs have passed, then dispatches what is waiting.
    void WaitForEvents(int maxMs) override;
    bool Ending() const override { return ending_; }
    void SetEnding() { ending_ = true; }

  private:
    bool ending_ = false;
};

}  // namespace tessaro
