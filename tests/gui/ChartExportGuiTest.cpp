// F6 in the window program after a short series: the logged series goes through the system
// clipboard into the run's workbook file, which is handed to the desktop to open.
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <cstdio>

#include "form/ChartExport.h"
#include "gui/DesktopWorkbookViewer.h"
#include "gui/TessaroApp.h"
#include "tests/form/LoggerWorld.h"

namespace tessaro {

// Receives what the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    void open(const QUrl& url) { urls.append(url); }
};

QString Member(const QString& file, const QString& member) {
    QProcess unzip;
    unzip.start("unzip", {"-p", file, member});
    unzip.waitForFinished(10000);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The window program with a meter sending captured frames, and the chart export.
struct Program {
    testing::FakeKordel kordel;
    testing::FakeMeter meter{kordel};
    TessaroApp app{kordel, nullptr};
    DesktopWorkbookViewer viewer;
    ChartExport chartExport{app.form, viewer};
    Program() {
        meter.frameOf = [](int n) { return n % 5; };
        app.Start();
    }
};

class ChartExportGuiTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        catcher_.urls.clear();
        QVERIFY(dir_->isValid());
        qputenv("TESSARO_WORKBOOK_DIR", dir_->path().toUtf8());
        qunsetenv("TESSARO_WORKBOOK_VIEWER");
        QDesktopServices::setUrlHandler("file", &catcher_, "open");
    }
    void cleanup() {
        QDesktopServices::unsetUrlHandler("file");
        qunsetenv("TESSARO_WORKBOOK_DIR");
    }

    void f6TwiceAfterASeriesWritesTwoSheetsAndOpensTheWorkbook() {
        Program p;
        frmTessaro& window = p.app.window;
        // The series' question is answered Yes; then, still connected, F6 twice and DISCONNECT.
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            QCOMPARE(box->text(), QString("Copy values to clipboard?"));
            box->button(QMessageBox::Yes)->click();
            QTimer::singleShot(0, window.mnuCreateEXCELdiagram, &QAction::trigger);
            QTimer::singleShot(0, window.mnuCreateEXCELdiagram, &QAction::trigger);
            QTimer::singleShot(0, window.cmdDisconnect, &QPushButton::click);
        });
        answerer.start(5);
        window.txtInterval->setText("1");
        window.txttmax->setText("3");
        window.cmdStart->click();
        window.cmdConnect->click();  // returns when the live loop has ended
        answerer.stop();
        // The workbook is written in the background; the window finishes it from its pump.
        QTRY_VERIFY(!p.app.form.workbookWrite);
        auto* status = window.statusBar()->findChild<QLabel*>("statusMessage");
        QVERIFY(status != nullptr);
        QVERIFY2(status->toolTip().startsWith("Excel diagram: sheet Tessaro_1 written to " +
                                              dir_->path()),
                 qPrintable(status->toolTip()));

        const QString series = " .056\t-3.541\r\n 1.064\t 192.3\r\n 2.072\t 34.8\r\n";
        QCOMPARE(QString::fromStdString(p.app.form.LoggedData), series);
        QCOMPARE(QGuiApplication::clipboard()->text(), series);
        const QStringList files = QDir(dir_->path()).entryList({"Tessaro_*.xlsx"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString file = QDir(dir_->path()).filePath(files[0]);
        QCOMPARE(catcher_.urls,
                 (QList<QUrl>{QUrl::fromLocalFile(file), QUrl::fromLocalFile(file)}));

        const QString book = Member(file, "xl/workbook.xml");
        QVERIFY(book.indexOf("<sheet name=\"Tessaro_1\"") >= 0);
        QVERIFY(book.indexOf("<sheet name=\"Tessaro_1\"") <
                book.indexOf("<sheet name=\"Tessaro\""));
        for (const char* sheetFile : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
            const QString sheet = Member(file, sheetFile);
            QVERIFY(sheet.contains("<c r=\"B5\"><v>0.056</v></c><c r=\"C5\"><v>-3.541</v></c>"));
            QVERIFY(sheet.contains("<c r=\"B7\"><v>2.072</v></c><c r=\"C7\"><v>34.8"));
        }
        for (const char* chartFile : {"xl/charts/chart1.xml", "xl/charts/chart2.xml"}) {
            const QString chart = Member(file, chartFile);
            QVERIFY(chart.contains("<c:max val=\"2.072"));
            QVERIFY(chart.contains("<c:min val=\"0\"/>"));
        }

        qputenv("TESSARO_WORKBOOK_VIEWER", "none");
        window.mnuCreateEXCELdiagram->trigger();
        QTRY_VERIFY(!p.app.form.workbookWrite);
        QCOMPARE(catcher_.urls.size(), 2);  // written, not opened
        QVERIFY(Member(file, "xl/workbook.xml").contains("<sheet name=\"Tessaro_2\""));
    }

    void f6BeforeAnySeriesExplainsWhyNothingWasCreated() {
        Program p;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                icon = box->icon();
                box->accept();
            }
        });
        p.app.window.mnuCreateEXCELdiagram->trigger();
        QVERIFY(text.startsWith("The Excel diagram was not created: there is nothing to paste"));
        QCOMPARE(icon, QMessageBox::Critical);
        QVERIFY(QDir(dir_->path()).entryList({"*.xlsx"}, QDir::Files).isEmpty());
        QVERIFY(catcher_.urls.isEmpty());
    }

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    UrlCatcher catcher_;
};

}  // namespace tessaro

QTEST_MAIN(tessaro::ChartExportGuiTest)
#include "ChartExportGuiTest.moc"
