// The window program as tessaro's main() builds it (settings, series journals, signals), which
// starts a series on COM1 by itself: the process that EndSignalProcessTest signals and kills.
//
//   tessaro_window_process DIR DT TMAX [about|close]
//
// The settings file is DIR/tessaro.ini, the journals go to DIR/series. Prints "sample N" each
// time the series shows sample N (after its journal line was written), "box TEXT" when a
// message box opens; "about" opens the About box once the second sample is shown, "close"
// closes the window then (as its close box does).
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/KordelLibrary.h"
#include "app/WindowSignals.h"
#include "form/SeriesJournal.h"
#include "gui/TessaroApp.h"
#include "logger/FormSettings.h"

int main(int argc, char** argv) {
    if (argc < 4)
        return 2;
    const std::string dir = argv[1];
    const bool about = argc > 4 && std::string(argv[4]) == "about";
    const bool close = argc > 4 && std::string(argv[4]) == "close";
    QApplication qt(argc, argv);
    tessaro::KordelLibrary kordel(
        [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); });
    tessaro::IniWizard settings(dir + "/tessaro", dir + "/config");
    tessaro::TessaroApp app(kordel, &settings);
    tessaro::EndWindowOnStopSignals(app);
    tessaro::SeriesJournals journals(dir + "/series");
    app.form.journals = &journals;
    app.Start();
    app.window.txtInterval->setText(argv[2]);
    app.window.txttmax->setText(argv[3]);

    QString shown, box;
    bool aboutShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString index = app.window.lbli->text();
        if (index != shown) {
            shown = index;
            std::printf("sample %s\n", index.mid(3).trimmed().toUtf8().constData());
            std::fflush(stdout);
            if ((about || close) && !aboutShown && index.mid(3).trimmed().toInt() >= 2) {
                aboutShown = true;
                if (about)
                    QTimer::singleShot(0, [&] { app.form.mnuAbout_Click(); });
                else
                    QTimer::singleShot(0, [&] { app.window.close(); });
            }
        }
        auto* open = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        const QString text = open != nullptr ? open->text() : QString();
        if (text != box) {
            box = text;
            if (!text.isEmpty()) {
                std::printf("box %s\n", text.section('\n', 0, 0).toUtf8().constData());
                std::fflush(stdout);
            }
        }
    });
    watch.start(20);
    QTimer::singleShot(0, [&] {
        app.window.cmdStart->click();
        app.window.cmdConnect->click();  // returns when the program ends or the loop does
    });
    return qt.exec();
}
