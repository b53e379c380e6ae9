// The real window on the simulated meter: tessaro-sim on a pseudo-terminal mapped to COM1,
// libkordel.so bound at run time, CONNECT and DISCONNECT clicked as a user would.
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdlib>
#include <functional>

#include "app/KordelLibrary.h"
#include "gui/TessaroApp.h"
#include "tests/support/SimulatedMeter.h"

using namespace tessaro;

class LiveWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void connectShowsTheSimulatedMeterThenDisconnect() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath("meter");
        QProcess sim;
        QString error;
        QVERIFY2(testing::StartSimulatedMeter(sim, TESSARO_SIM, link,
                                              {"--display", "1.234", "--symbols", "V DC"}, error),
                 qPrintable(error));

        std::string fatal;
        KordelLibrary kordel([&](const std::string& message) { fatal = message; });
        TessaroApp app(kordel, nullptr);
        app.Start();
        QCOMPARE(app.window.lblConnection->text(), QString("DISCONNECTED"));

        // Watched from inside the live loop's pumps; gives up after ten seconds.
        bool sawValue = false, sawGreen = false;
        int polls = 0;
        std::function<void()> watch = [&] {
            sawValue = app.window.lblValue->text() == "1.234";
            sawGreen = app.window.lblConnection->text() == "CONNECTED" &&
                       app.window.lblConnection->palette().color(QPalette::WindowText) ==
                           QColor(0, 128, 0);
            if ((sawValue && sawGreen) || ++polls > 500) {
                if (qEnvironmentVariableIsSet("TESSARO_SCREENSHOT")) {
                    app.window.grab().save(qEnvironmentVariable("TESSARO_SCREENSHOT"));
                }
                QTest::mouseClick(app.window.cmdDisconnect, Qt::LeftButton);
            } else {
                QTimer::singleShot(20, watch);
            }
        };
        QTimer::singleShot(20, watch);
        QTest::mouseClick(app.window.cmdConnect, Qt::LeftButton);  // returns after DISCONNECT

        QVERIFY2(fatal.empty(), fatal.c_str());
        QVERIFY(sawValue);
        QVERIFY(sawGreen);
        // DISCONNECTED in red, unless the one read on the closed port (a time-out at a frame's
        // last place) completed the frame that was coming in.
        const QColor colour = app.window.lblConnection->palette().color(QPalette::WindowText);
        if (app.window.lblConnection->text() == "CONNECTED") {
            QCOMPARE(colour, QColor(0, 128, 0));
        } else {
            QCOMPARE(app.window.lblConnection->text(), QString("DISCONNECTED"));
            QCOMPARE(colour, QColor(192, 0, 0));
        }
        QVERIFY(!app.window.txtLink->text().isEmpty());
        // The loop has ended: CONNECT opens the port again and DISCONNECT ends it.
        QTimer::singleShot(50,
                           [&] { QTest::mouseClick(app.window.cmdDisconnect, Qt::LeftButton); });
        QTest::mouseClick(app.window.cmdConnect, Qt::LeftButton);
        QVERIFY2(fatal.empty(), fatal.c_str());

        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));
    }
};

QTEST_MAIN(LiveWindowTest)
#include "LiveWindowTest.moc"
