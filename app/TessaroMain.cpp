// Tessaro, the window program: the main window on the KORDEL library bound at run time, with
// its settings in the INI file beside the program.
#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "app/KordelLibrary.h"
#include "logger/engine/ChartExport.h"
#include "logger/engine/IniWizard.h"
#include "logger/gui/DesktopWorkbookViewer.h"
#include "reader/gui/TessaroApp.h"

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    QApplication::setApplicationName("Tessaro");

    // A library that cannot be bound (at the first CONNECT) ends the program after this box.
    tessaro::KordelLibrary kordel([](const std::string& message) {
        QMessageBox::critical(nullptr, "Tessaro", QString::fromStdString(message));
    });
    tessaro::IniWizard settings(QCoreApplication::applicationFilePath().toStdString(),
                                tessaro::IniWizard::DefaultConfigHome());
    tessaro::TessaroApp app(kordel, &settings);
    // F6: the run's workbook file, opened on the desktop.
    tessaro::DesktopWorkbookViewer workbookViewer;
    tessaro::ChartExport chartExport(app.form, workbookViewer);
    app.Start();
    if (app.pump.Ending()) return 0;
    return qt.exec();
}
