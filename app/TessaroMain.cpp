// Tessaro, the window program: the main window on the KORDEL library bound at run time, with
// its settings in the INI file beside the program.
#include <cstdio>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/KordelLibrary.h"
#include "app/MeterOption.h"
#include "app/PortOption.h"
#include "app/WindowSignals.h"
#include "form/ChartExport.h"
#include "form/SeriesJournal.h"
#include "gui/AppIcon.h"
#include "gui/DesktopWorkbookViewer.h"
#include "gui/DisplayCheck.h"
#include "gui/TessaroApp.h"
#include "logger/FormSettings.h"
#include "ports/HidPort.h"

int main(int argc, char** argv) {
    // Read before Qt starts, so that --help and --version need no display.
    std::string meter;
    std::string port;  // --port: COM1 or COM2 chosen for this run
    std::string device;
    const tessaro::cli::Command command{
        .program = "tessaro",
        .about =
            "Reads a hand-held multimeter over a serial port (through the KORDEL library) and\n"
            "shows, corrects, logs and exports its readings in a window.",
        .options =
            {
                tessaro::MeterOption(meter, true),
                {.name = "port",
                 .values = {"COMn"},
                 .help = "choose COM1 or COM2 in the window, or map COM1 to a device path\n"
                         "such as /dev/ttyUSB0, or to HIDn (the n-th USB HID cable that\n"
                         "'tessaro-cli ports' lists), for this run and choose it",
                 .take =
                     [&port, &device](const std::vector<std::string>& values) {
                         std::string cable = values.at(0);
                         int index = 0;
                         if (tessaro::IsHidPortName(cable, index)) {
                             port = "COM1";
                             device = cable;
                             return std::string();
                         }
                         return tessaro::PortOrDevice(port, device, '2')(values);
                     }},
            },
        .notes =
            "Qt's own settings come from its environment variables (QT_QPA_PLATFORM,\n"
            "QT_SCALE_FACTOR, ...); the devices of COM1 and COM2 from KORDEL_COM1 and\n"
            "KORDEL_COM2 or ~/.config/kordel/ports.conf, which Options > Ports... writes.\n"
            "--meter chooses the meter over the one kept in the settings (Options > Meter);\n"
            "closing the window keeps the meter then chosen.",
    };
    if (auto status = tessaro::cli::Parse(command, argc, argv))
        return *status;
    if (!tessaro::MapPortToDevice(port, device)) {
        std::fprintf(stderr, "tessaro: cannot map %s to %s: %s\n", port.c_str(), device.c_str(),
                     std::strerror(errno));
        return 1;
    }

    // After the command line, just before the window system is needed: without a display Qt
    // would abort.
    if (!tessaro::HasDisplay(argc, argv)) {
        std::fprintf(stderr, "%s\n", tessaro::kNoDisplayMessage);
        return 1;
    }
    QApplication qt(argc, argv);
    QApplication::setApplicationName("Tessaro");
    QApplication::setWindowIcon(tessaro::TessaroIcon());
    // Ties the window to its menu entry (the task bar's icon under Wayland).
    QGuiApplication::setDesktopFileName("org.example.tessaro");

    // A library that cannot be bound (at the first CONNECT) ends the program after this box.
    tessaro::KordelLibrary kordel([](const std::string& message) {
        QMessageBox::critical(nullptr, "Tessaro", QString::fromStdString(message));
    });
    if (!device.empty())
        kordel.MappedByProgram(port);
    tessaro::IniWizard settings(QCoreApplication::applicationFilePath().toStdString(),
                                tessaro::IniWizard::DefaultConfigHome());
    // A COM port mapped to a USB HID cable (COM1=HID1) reads through the cable.
    tessaro::ports::CableOrSerialKordel cableOrPort(kordel, tessaro::ports::MachineHidCables());
    tessaro::TessaroApp app(cableOrPort, &settings);
    // SIGTERM, SIGHUP and SIGINT end the program at once, asking nothing.
    tessaro::EndWindowOnStopSignals(app);
    // Every series is journalled to its CSV file as it is logged.
    tessaro::SeriesJournals journals(tessaro::SeriesJournals::DefaultFolder());
    app.form.journals = &journals;
    // F6: the run's workbook file, opened on the desktop.
    tessaro::DesktopWorkbookViewer workbookViewer;
    tessaro::ChartExport chartExport(app.form, workbookViewer);
    app.Start();
    // After the settings file's choice, which --port overrides for this run.
    if (!port.empty() && !app.pump.Ending())
        app.view.SetValue(port == "COM2" ? "optComport(1)" : "optComport(0)", 1);
    if (app.pump.Ending())
        return 0;
    if (!meter.empty())
        app.form.SetMeter(meter);
    return qt.exec();
}
