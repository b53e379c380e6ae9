// The byte monitor as a text box of the form's view: every READBYTE result is written to txtLink
// at once. The console and the tests use it; the window shows the bytes through its own monitor
// (gui/ByteMonitorBox.h), which draws the box only as often as it can be read.
#pragma once

#include "reader/ByteMonitor.h"
#include "reader/Interfaces.h"

namespace tessaro {

class ViewByteMonitor : public ByteMonitor {
  public:
    explicit ViewByteMonitor(FormView& view) : view_(view) {}
    void ShowByte(int value) override { view_.SetText("txtLink", ByteMonitorText(value)); }

  private:
    FormView& view_;
};

}  // namespace tessaro
