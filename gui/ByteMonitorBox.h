// The window's byte monitor: the text box txtLink shows the latest READBYTE result. The reader
// reports hundreds of bytes a second; the box is drawn along with a new display at most twice a
// second (LiveViews calls ShowIfDue right after the display was set, so that both are drawn in
// one repaint), and, while the display stands still (the same reading, a silent meter), a second
// after a byte came at the latest. Nothing is made of a byte but its value until it is shown.
#pragma once

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include "reader/ByteMonitor.h"

namespace tessaro {

class ByteMonitorBox : public ByteMonitor {
  public:
    explicit ByteMonitorBox(QLineEdit& box);

    void ShowByte(int value) override;
    // Shows the latest byte now, unless the box was drawn less than half a second ago.
    void ShowIfDue();
    // Shows the latest byte now (if one came since the box was drawn).
    void Show();

  private:
    QLineEdit& box_;
    QTimer idle_;
    QElapsedTimer sinceShown_;
    int value_ = 0;
    bool pending_ = false;
};

}  // namespace tessaro
