#include "gui/ByteMonitorBox.h"

#include <QString>

namespace tessaro {

namespace {

// Along with a new display at most this often...
constexpr int kShownMs = 500;
// ... and this long after a byte came at the latest.
constexpr int kIdleMs = 1000;

}  // namespace

ByteMonitorBox::ByteMonitorBox(QLineEdit& box) : box_(box) {
    idle_.setSingleShot(true);
    QObject::connect(&idle_, &QTimer::timeout, &box_, [this] { Show(); });
}

void ByteMonitorBox::ShowByte(int value) {
    value_ = value;
    pending_ = true;
    if (!idle_.isActive())
        idle_.start(kIdleMs);
}

void ByteMonitorBox::ShowIfDue() {
    if (pending_ && (!sinceShown_.isValid() || sinceShown_.elapsed() >= kShownMs))
        Show();
}

void ByteMonitorBox::Show() {
    idle_.stop();
    if (!pending_)
        return;
    pending_ = false;
    box_.setText(QString::fromStdString(ByteMonitorText(value_)));
    sinceShown_.start();
}

}  // namespace tessaro
