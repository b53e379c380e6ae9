// The fields of the main window's status bar beside its messages: the device behind the port
// ("COM1 → ttyUSB0", the whole path in its tool tip), the frames received and the bad frames
// skipped ("Frames: 1234", "Bad frames: 3", since the program started). They are permanent widgets
// of a fixed width at the bar's right, so the messages of the series journal and the chart export
// (QtFormView::ShowStatus) keep the rest of the bar and never cover them.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QObject>
#include <QStatusBar>
#include <QString>
#include <QTimer>
#include <string>

namespace tessaro {

class mTessaro;

class StatusFields {
  public:
    // Counts from `reader` (its GoodFrames and BadFrames).
    StatusFields(QStatusBar& bar, const mTessaro& reader);

    // The port's device by the library's rules (KORDEL_COMn, ports.conf, /dev/ttyS(n-1)), read
    // anew now; `opened` false adds that the port did not open.
    void ShowDevice(const std::string& port, bool opened = true);
    // The counters as they are now.
    void ShowCounts();
    // The same, unless they were shown less than half a second ago: called with every live pass,
    // right after the display was set, so that the fields are redrawn with it. Without passes
    // they are shown every two seconds.
    void ShowCountsIfDue();

    // The device field's whole text (the field may show it cut short).
    QString DeviceText() const { return deviceText_; }
    QString FramesText() const { return frames_->text(); }
    QString BadFramesText() const { return badFrames_->text(); }

    // "COM1 → /dev/ttyUSB0"; "COM1" alone for a name the rules do not map.
    static QString DeviceOf(const std::string& port);
    // A device path as the field shows it: the device a link names, without /dev/ ("ttyUSB0"
    // for /dev/serial/by-id/usb-FTDI_...-port0 while the adapter is in, "pts/3"); a path
    // outside /dev by its file name.
    static QString ShortDevice(const QString& path);
    QString DeviceShown() const { return device_->text(); }

  private:
    const mTessaro& reader_;
    QLabel* device_;
    int deviceWidth_ = 0;  // the field's least width
    QString deviceText_;
    QLabel* frames_;
    QLabel* badFrames_;
    QTimer timer_;
    QElapsedTimer sinceCounts_;
};

}  // namespace tessaro
