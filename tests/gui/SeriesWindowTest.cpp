// The window's parts of the series journal and the chart export: the status bar with its link to
// a folder, File > Export series as CSV..., the progress of background work, and the program's
// end closing what is open.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>
#include <atomic>

#include "gui/TessaroApp.h"
#include "tests/support/FakeWorld.h"

namespace tessaro {

namespace {

struct Work : BackgroundWork {
    std::atomic<bool> done{false}, cancelled{false};
    int finished = 0;
    double Progress() const override { return 0.5; }
    bool Finished() const override { return done; }
    void Cancel() override {
        cancelled = true;
        done = true;
    }
    void Finish() override { ++finished; }
};

}  // namespace

class SeriesWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void theStatusBarShowsTheMessageWithALinkToTheFolder() {
        testing::FakeKordel kordel;
        TessaroApp app(kordel, nullptr);
        app.Start();
        QStatusBar* bar = app.window.statusBar();
        QVERIFY(bar->isVisible());
        QVERIFY(app.window.centralWidget()->geometry().bottom() < bar->geometry().top());

        app.view.ShowStatus("Series journal: /tmp/series/2026-12-26_14-03-12.csv", "/tmp/series");
        auto* message = bar->findChild<QLabel*>("statusMessage");
        auto* open = bar->findChild<QLabel*>("statusOpenFolder");
        QVERIFY(message != nullptr && open != nullptr);
        QCOMPARE(message->toolTip(),
                 QString("Series journal: /tmp/series/2026-12-26_14-03-12.csv"));
        QVERIFY(open->isVisible());
        QVERIFY(open->text().contains("href=\"file:///tmp/series\""));
        app.view.ShowStatus("No folder here", {});
        QCOMPARE(message->text(), QString("No folder here"));
        QVERIFY(!open->isVisible());

        QCOMPARE(app.window.mnuFile->actions(),
                 (QList<QAction*>{app.window.mnuExportSeriesCsv, app.window.mnuExit}));
        QCOMPARE(app.window.mnuExportSeriesCsv->text(), QString("Export series as CSV..."));
    }

    void backgroundWorkIsFinishedFromTheEventPumpAndCancelledByTheDialog() {
        testing::FakeKordel kordel;
        TessaroApp app(kordel, nullptr);
        app.Start();
        auto work = std::make_shared<Work>();
        app.view.ShowProgress("Writing", work);
        QTest::qWait(500);
        QCOMPARE(work->finished, 0);
        auto* dialog = app.window.findChild<QProgressDialog*>("ProgressDialog");
        QVERIFY(dialog != nullptr);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->labelText(), QString("Writing"));
        QVERIFY(!dialog->isModal());
        auto* cancel = dialog->findChild<QPushButton*>();
        QVERIFY(cancel != nullptr);
        QCOMPARE(cancel->text(), QString("Cancel"));
        cancel->click();
        QVERIFY(work->cancelled);
        QTRY_COMPARE(work->finished, 1);
        QTRY_VERIFY(app.window.findChild<QProgressDialog*>("ProgressDialog") == nullptr);
    }

    void theProgramsEndClosesAnOpenMessageBox() {
        testing::FakeKordel kordel;
        TessaroApp app(kordel, nullptr);
        app.Start();
        int answer = 0;
        QTimer::singleShot(50, [&] {
            QVERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
            app.form.EndWithoutQuestions();
        });
        answer = app.view.MsgBox("Copy values to clipboard?", vbYesNo, "Data logger ready!");
        QCOMPARE(answer, int(vbNo));
        QVERIFY(app.pump.Ending());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
};

}  // namespace tessaro

QTEST_MAIN(tessaro::SeriesWindowTest)
#include "SeriesWindowTest.moc"
