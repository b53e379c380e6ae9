// The real window on tessaro-sim, unplugged and plugged in again during a running series: the
// status shows DISCONNECTED while the meter is away and CONNECTED again without a click, and
// the series keeps the samples it had and goes on.
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/KordelLibrary.h"
#include "gui/TessaroApp.h"
#include "reader/NumberText.h"
#include "tests/support/SimulatedMeter.h"

using namespace tessaro;

class UnplugWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void aSeriesGoesOnWhenTheMeterIsPluggedInAgain() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath("meter");
        QProcess sim;
        QString error;
        QVERIFY2(
            testing::StartSimulatedMeter(sim, TESSARO_SIM, link,
                                         {"--display", "1.234", "--symbols", "V DC", "--period",
                                          "100", "--unplug-after", "2", "--replug-after", "2"},
                                         error),
            qPrintable(error));

        std::string fatal;
        KordelLibrary kordel([&](const std::string& message) { fatal = message; });
        TessaroApp app(kordel, nullptr);
        app.Start();

        // Watches the status during the series: the series as it was when the meter went away,
        // the statuses in order, and two samples after it came back end the series (STOP).
        QStringList statuses;
        std::string atUnplug;
        int samplesAtReturn = -1;
        int polls = 0;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
                QTimer::singleShot(0, app.window.cmdDisconnect, &QPushButton::click);
                return;
            }
            const QString status = app.window.lblConnection->text();
            if (app.form.LoggerArmed == 1 && (statuses.isEmpty() || statuses.last() != status)) {
                statuses << status;
                if (status == "DISCONNECTED" && atUnplug.empty())
                    atUnplug = app.form.LoggedData;
                if (status == "CONNECTED" && statuses.size() > 1)
                    samplesAtReturn = QString::fromStdString(app.form.LoggedData).count("\r\n");
            }
            const int samples = QString::fromStdString(app.form.LoggedData).count("\r\n");
            if ((samplesAtReturn >= 0 && samples >= samplesAtReturn + 2) || ++polls == 3000)
                QTimer::singleShot(0, app.window.cmdStop, &QPushButton::click);
        });
        watcher.start(10);

        app.window.txtInterval->setText("0.3");
        app.window.txttmax->setText("60");
        QTest::mouseClick(app.window.cmdStart, Qt::LeftButton);
        QTest::mouseClick(app.window.cmdConnect, Qt::LeftButton);  // returns after DISCONNECT
        watcher.stop();

        QVERIFY2(fatal.empty(), fatal.c_str());
        QCOMPARE(statuses, (QStringList{"CONNECTED", "DISCONNECTED", "CONNECTED"}));
        // The samples logged before the meter went away stay as they were.
        const std::string& logged = app.form.LoggedData;
        QVERIFY2(!atUnplug.empty() && logged.rfind(atUnplug, 0) == 0, logged.c_str());
        QVERIFY(atUnplug.find("\t 1.234\r\n") != std::string::npos);
        const QStringList lines = QString::fromStdString(logged).split("\r\n", Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= samplesAtReturn + 2);
        QCOMPARE(lines.last().section('\t', 1), QString(" 1.234"));
        // Its time kept counting through the gap: every stamp above the one before.
        double previous = -1;
        for (const QString& line : lines) {
            const double stamp = LeadingNumber(line.section('\t', 0, 0).toStdString());
            QVERIFY2(stamp > previous, qPrintable(lines.join(" | ")));
            previous = stamp;
        }
        QVERIFY2(previous > 4.0, qPrintable(lines.last()));

        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));
    }
};

QTEST_MAIN(UnplugWindowTest)
#include "UnplugWindowTest.moc"
