// A short series in the real window on the simulated meter: tessaro-sim on a pseudo-terminal
// mapped to COM1, libkordel.so bound at run time, START and CONNECT clicked, the question box
// answered Yes as a user would, the series read back from the real QClipboard.
#include <QApplication>
#include <QClipboard>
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

class LoggerSimWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void seriesOnTheSimulatedMeterGoesToTheClipboard() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath("meter");
        QProcess sim;
        QString error;
        QVERIFY2(testing::StartSimulatedMeter(
                     sim, TESSARO_SIM, link,
                     {"--display", "-1.234", "--symbols", "V DC", "--period", "100"}, error),
                 qPrintable(error));

        std::string fatal;
        KordelLibrary kordel([&](const std::string& message) { fatal = message; });
        TessaroApp app(kordel, nullptr);
        app.Start();

        // Answers the question box Yes, then DISCONNECT; gives up (DISCONNECT) after 20 s.
        QStringList questions;
        int polls = 0;
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                if (++polls == 2000)
                    QTimer::singleShot(0, app.window.cmdDisconnect, &QPushButton::click);
                return;
            }
            questions << box->windowTitle() + ": " + box->text();
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            QTimer::singleShot(0, app.window.cmdDisconnect, &QPushButton::click);
        });
        answerer.start(10);

        app.window.txtInterval->setText("0.3");
        app.window.txttmax->setText("0.9");
        QTest::mouseClick(app.window.cmdStart, Qt::LeftButton);
        QTest::mouseClick(app.window.cmdConnect, Qt::LeftButton);  // returns after DISCONNECT
        answerer.stop();

        QVERIFY2(fatal.empty(), fatal.c_str());
        QCOMPARE(questions, QStringList{"Data logger ready!: Copy values to clipboard?"});
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied, QString::fromStdString(app.form.LoggedData));
        const QStringList lines = copied.split("\r\n");
        QCOMPARE(lines.size(), 4);  // three samples, each ending in CR LF
        QCOMPARE(lines.last(), QString());
        double previous = 0;
        for (int i = 0; i < 3; ++i) {
            const QStringList fields = lines[i].split('\t');
            QCOMPARE(fields.size(), 2);
            QCOMPARE(fields[1], QString("-1.234"));
            const double stamp = LeadingNumber(fields[0].toStdString());
            QVERIFY2(stamp > previous + (i == 0 ? 0 : 0.3), qPrintable(lines[i]));
            previous = stamp;
        }
        QCOMPARE(app.window.lbli->text(), QString("i = 3"));
        QCOMPARE(app.window.lblMin->text(), QString("MIN =-1.234"));
        QCOMPARE(app.window.lblMax->text(), QString("MAX =-1.234"));

        // F3 with the decimal comma, then F2 and F4 collecting the display, which shows 0 since
        // DISCONNECT stopped the last frame read.
        app.window.mnuDecSeparatorIsComma->trigger();
        app.window.mnuCopyLoggedData->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString(copied).replace('.', ','));
        app.window.mnuCopyActualvalue->trigger();
        app.window.mnuCopyAddActual->trigger();
        QCOMPARE(app.window.lblValue->text(), QString("0"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("0\r\n0"));

        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));
    }
};

QTEST_MAIN(LoggerSimWindowTest)
#include "LoggerSimWindowTest.moc"
