// Tessaro, the window program: the main window on the KORDEL library bound at run time, with
// its settings in the INI file beside the program.
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QString>

#include "app/CommandLine.h"
#include "app/KordelLibrary.h"
#include "app/MeterOption.h"
#include "app/StopSignals.h"
#include "form/ChartExport.h"
#include "gui/DesktopWorkbookViewer.h"
#include "gui/TessaroApp.h"
#include "logger/FormSettings.h"

namespace {

// SIGINT and SIGTERM (Ctrl-C in the terminal that started the program) close the window as the
// close box does, so the settings are saved; the event loop learns of them through a pipe.
void CloseOnSignals(QWidget& window) {
    tessaro::InstallStopSignals({.restartCalls = true});
    if (tessaro::StopSignalFd() < 0)
        return;
    auto* notifier = new QSocketNotifier(tessaro::StopSignalFd(), QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        tessaro::DrainStopSignalFd();
        window.close();
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Read before Qt starts, so that --help and --version need no display.
    std::string meter;
    const tessaro::cli::Command command{
        .program = "tessaro",
        .about =
            "Reads a hand-held multimeter over a serial port (through the KORDEL library) and\n"
            "shows, corrects, logs and exports its readings in a window.",
        .options = {tessaro::MeterOption(meter)},
        .notes =
            "Qt's own settings come from its environment variables (QT_QPA_PLATFORM,\n"
            "QT_SCALE_FACTOR, ...); the devices of COM1 and COM2 from KORDEL_COM1 and\n"
            "KORDEL_COM2 or ~/.config/kordel/ports.conf. --meter chooses the meter over the\n"
            "one kept in the settings (Options > Meter); closing the window keeps the meter\n"
            "then chosen.",
    };
    if (auto status = tessaro::cli::Parse(command, argc, argv))
        return *status;

    QApplication qt(argc, argv);
    QApplication::setApplicationName("Tessaro");

    // A library that cannot be bound (at the first CONNECT) ends the program after this box.
    tessaro::KordelLibrary kordel([](const std::string& message) {
        QMessageBox::critical(nullptr, "Tessaro", QString::fromStdString(message));
    });
    tessaro::IniWizard settings(QCoreApplication::applicationFilePath().toStdString(),
                                tessaro::IniWizard::DefaultConfigHome());
    tessaro::TessaroApp app(kordel, &settings);
    CloseOnSignals(app.window);
    // F6: the run's workbook file, opened on the desktop.
    tessaro::DesktopWorkbookViewer workbookViewer;
    tessaro::ChartExport chartExport(app.form, workbookViewer);
    app.Start();
    if (app.pump.Ending())
        return 0;
    if (!meter.empty())
        app.form.SetMeter(meter);
    return qt.exec();
}
