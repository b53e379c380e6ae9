#include "gui/AppIcon.h"

#include <QString>

// The resource lives in a static library: registered here, where it is used, so the linker
// keeps it. Outside any namespace, as Q_INIT_RESOURCE requires.
static void RegisterIconResource() {
    Q_INIT_RESOURCE(tessaro_icon);
}

namespace tessaro {

QIcon TessaroIcon() {
    static const bool registered = (RegisterIconResource(), true);
    (void)registered;
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QString(":/icons/hicolor/%1x%1/apps/tessaro.png").arg(size),
                     QSize(size, size));
    return icon;
}

}  // namespace tessaro
