#include "gui/StatusFields.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <algorithm>

#include "kordel/portmap/DevicePath.h"
#include "reader/FrameReader.h"

namespace tessaro {

namespace {

// The counts follow the live passes at most this often, and come this late at the latest
// (while no pass comes: in a series' waits, when the loop has ended).
constexpr int kCountsMs = 500;
constexpr int kCountsIdleMs = 2000;

// A field of a fixed size, as wide as `widest` needs, with its own background: a new text
// repaints the field alone and lays out neither the bar nor the window, and the message beside
// the fields keeps its width. A text that needs more widens the field (Fit) once, with room to
// spare, so the message keeps as much of the bar as the fields leave.
QLabel* Field(QStatusBar& bar, const char* name, const QString& widest, const char* tip) {
    auto* label = new QLabel(&bar);
    label->setObjectName(name);
    label->setToolTip(tip);
    label->setAutoFillBackground(true);
    label->setFixedSize(QFontMetrics(label->font()).horizontalAdvance(widest) + 8,
                        label->sizeHint().height());
    bar.addPermanentWidget(label);
    return label;
}

// Sets the field's text, widened first when the text needs more room than it has.
void Fit(QLabel& field, const QString& text, const QString& spare) {
    const QFontMetrics metrics = field.fontMetrics();
    const int needed = metrics.horizontalAdvance(text) + 8;
    if (needed > field.width())
        field.setFixedWidth(needed + metrics.horizontalAdvance(spare));
    field.setText(text);
}

}  // namespace

StatusFields::StatusFields(QStatusBar& bar, const mTessaro& reader) : reader_(reader) {
    device_ = Field(bar, "statusDevice", QString::fromUtf8("COM1 → ttyS0"), "");
    deviceWidth_ = device_->width();
    frames_ =
        Field(bar, "statusFrames", "Frames: 00", "Frames received whole since the program started");
    badFrames_ = Field(bar, "statusBadFrames", "Bad frames: 0",
                       "Bad frames skipped since the program started: frames that broke off (a "
                       "byte out of place, a time-out inside, a new start)");
    ShowCounts();
    timer_.setInterval(kCountsIdleMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { ShowCounts(); });
    timer_.start();
}

QString StatusFields::DeviceOf(const std::string& port) {
    const QString name = QString::fromStdString(port);
    const auto mapping = kordel::portmap::MapComPort(port.c_str());
    if (!mapping)
        return name;
    return name + QString::fromUtf8(" → ") + QString::fromStdString(mapping->path);
}

QString StatusFields::ShortDevice(const QString& path) {
    // A link (/dev/serial/by-id/usb-FTDI_..., a simulator's link) by the device it names.
    const QString device = QFileInfo(path).canonicalFilePath();
    if (device.startsWith("/dev/") && device.size() > 5)
        return device.mid(5);  // ttyUSB0, pts/3
    // A device that is not there (yet): by its own name.
    if (device.isEmpty() && path.startsWith("/dev/") && !path.startsWith("/dev/serial/"))
        return path.mid(5);
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

void StatusFields::ShowDevice(const std::string& port, bool opened) {
    deviceText_ = DeviceOf(port) + (opened ? QString() : QString(" (not open)"));
    const auto mapping = kordel::portmap::MapComPort(port.c_str());
    // The field names the device short (COM1 → ttyUSB0); the tool tip has the whole path and
    // where the mapping comes from.
    const QString shown = mapping ? QString::fromStdString(port) + QString::fromUtf8(" → ") +
                                        ShortDevice(QString::fromStdString(mapping->path)) +
                                        (opened ? QString() : QString(" (not open)"))
                                  : deviceText_;
    const QFontMetrics metrics = device_->fontMetrics();
    const int width =
        std::clamp(metrics.horizontalAdvance(shown) + 12, deviceWidth_, 4 * deviceWidth_);
    if (device_->width() != width)
        device_->setFixedWidth(width);
    device_->setText(metrics.elidedText(shown, Qt::ElideMiddle, width - 8));
    device_->setToolTip(mapping
                            ? deviceText_ + "\nfrom " + QString::fromStdString(mapping->Origin())
                            : deviceText_);
    device_->setAccessibleName(deviceText_);
}

void StatusFields::ShowCountsIfDue() {
    if (sinceCounts_.isValid() && sinceCounts_.elapsed() < kCountsMs)
        return;
    ShowCounts();
}

void StatusFields::ShowCounts() {
    sinceCounts_.start();
    timer_.start();  // the idle wait counts from here
    Fit(*frames_, QString("Frames: %1").arg(reader_.GoodFrames), "0");
    Fit(*badFrames_, QString("Bad frames: %1").arg(reader_.BadFrames), "0");
}

}  // namespace tessaro
