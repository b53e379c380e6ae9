// Tessaro, the window program: the main window on the KORDEL library bound at run time, with
// its settings in the INI file beside the program.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QString>

#include "app/KordelLibrary.h"
#include "form/ChartExport.h"
#include "gui/AppIcon.h"
#include "gui/DesktopWorkbookViewer.h"
#include "gui/DisplayCheck.h"
#include "gui/TessaroApp.h"
#include "logger/FormSettings.h"

namespace {

// SIGINT and SIGTERM (Ctrl-C in the terminal that started the program) close the window as the
// close box does, so the settings are saved; the handler only writes to this pipe.
int gSignalPipe[2] = {-1, -1};

extern "C" void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(gSignalPipe[1], &byte, 1);
}

void CloseOnSignals(QWidget& window) {
    if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char buffer[16];
        while (read(gSignalPipe[0], buffer, sizeof buffer) > 0) {
        }
        window.close();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // Just before the window system is needed: without a display Qt would abort.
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
    return qt.exec();
}
