#include "gui/StatusFields.h"

#include <QFontMetrics>

#include "kordel/portmap/DevicePath.h"
#include "reader/FrameReader.h"

namespace tessaro {

namespace {

constexpr int kCountsMs = 500;

// A field as wide as `widest` needs, whatever it shows, so that the fields never move and the
// message beside them keeps its width; a count wider than that still shows (the field grows).
QLabel* Field(QStatusBar& bar, const char* name, const QString& widest, const char* tip) {
    auto* label = new QLabel(&bar);
    label->setObjectName(name);
    label->setToolTip(tip);
    label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(widest) + 8);
    bar.addPermanentWidget(label);
    return label;
}

}  // namespace

StatusFields::StatusFields(QStatusBar& bar, const mTessaro& reader) : reader_(reader) {
    device_ = Field(bar, "statusDevice", QString::fromUtf8("COM1 → /dev/ttyUSB00"), "");
    device_->setMaximumWidth(device_->minimumWidth());
    frames_ = Field(bar, "statusFrames", "Frames: 0000000",
                    "Frames received whole since the program started");
    badFrames_ = Field(bar, "statusBadFrames", "Bad frames: 0000000",
                       "Bad frames skipped since the program started: frames that broke off (a "
                       "byte out of place, a time-out inside, a new start)");
    ShowCounts();
    timer_.setInterval(kCountsMs);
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
    device_->setText(device_->fontMetrics().elidedText(deviceText_, Qt::ElideMiddle,
                                                       device_->maximumWidth() - 8));
    const auto mapping = kordel::portmap::MapComPort(port.c_str());
    device_->setToolTip(mapping
                            ? deviceText_ + "\nfrom " + QString::fromStdString(mapping->Origin())
                            : deviceText_);
}

void StatusFields::ShowCounts() {
    frames_->setText(QString("Frames: %1").arg(reader_.GoodFrames));
    badFrames_->setText(QString("Bad frames: %1").arg(reader_.BadFrames));
}

}  // namespace tessaro
