#include "gui/DesktopWorkbookViewer.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace tessaro {

// Starting the application is the desktop's business; it reports nothing back that the export
// could act on, so a failure to start it leaves the written file as it is.
void DesktopWorkbookViewer::Open(const std::filesystem::path& file) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

}  // namespace tessaro
