#include "gui/StatusFields.h"

#include <QFontMetrics>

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
// the fields keeps its width.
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

}  // namespace

StatusFields::StatusFields(QStatusBar& bar, const mTessaro& reader) : reader_(reader) {
    device_ = Field(bar, "statusDevice", QString::fromUtf8("COM1 → /dev/ttyUSB00"), "");
    frames_ = Field(bar, "statusFrames", "Frames: 000000000",
                    "Frames received whole since the program started");
    badFrames_ = Field(bar, "statusBadFrames", "Bad frames: 000000000",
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

void StatusFields::ShowDevice(const std::string& port, bool opened) {
    deviceText_ = DeviceOf(port) + (opened ? QString() : QString(" (not open)"));
    // A long path (a /dev/serial/by-id link) is cut in the middle; the tool tip has it whole.
    device_->setText(
        device_->fontMetrics().elidedText(deviceText_, Qt::ElideMiddle, device_->width() - 8));
    const auto mapping = kordel::portmap::MapComPort(port.c_str());
    device_->setToolTip(mapping
                            ? deviceText_ + "\nfrom " + QString::fromStdString(mapping->Origin())
                            : deviceText_);
}

void StatusFields::ShowCountsIfDue() {
    if (sinceCounts_.isValid() && sinceCounts_.elapsed() < kCountsMs)
        return;
    ShowCounts();
}

void StatusFields::ShowCounts() {
    sinceCounts_.start();
    timer_.start();  // the idle wait counts from here
    frames_->setText(QString("Frames: %1").arg(reader_.GoodFrames));
    badFrames_->setText(QString("Bad frames: %1").arg(reader_.BadFrames));
}

}  // namespace tessaro
