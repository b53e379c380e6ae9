// F6 in the main window: the logged series goes through the system clipboard into the run's
// workbook file, which is handed to the desktop to open.
#include <QClipboard>
#include <QDesktopServices>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <cstdio>

#include "logger/engine/ChartExport.h"
#include "logger/gui/DesktopWorkbookViewer.h"
#include "reader/engine/TessaroForm.h"
#include "reader/gui/QtClipboard.h"
#include "reader/gui/QtEventPump.h"
#include "reader/gui/QtFormView.h"
#include "reader/gui/frmTessaro.h"
#include "tests/support/FakeWorld.h"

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

// The main window with its engine, a silent meter and the chart export.
struct Program {
    frmTessaro window;
    QtEventPump pump;
    QtFormView view{window, pump};
    testing::FakeKordel kordel;
    QtClipboard clipboard;
    TessaroForm form{view, pump, kordel, clipboard};
    DesktopWorkbookViewer viewer;
    ChartExport chartExport{form, viewer};
    Program() { window.Bind(form); }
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

    void f6AfterASeriesWritesTheWorkbookAndOpensIt() {
        Program p;
        p.window.show();
        // What a series of three samples leaves behind.
        p.form.LoggedData = " .056\t 9.97\r\n 1.064\t-3.541\r\n 2.072\t 34.8\r\n";
        p.form.SampleTime = 2.072f;
        p.window.mnuCreateEXCELdiagram->trigger();

        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(p.form.LoggedData));
        const QStringList files = QDir(dir_->path()).entryList({"Tessaro_*.xlsx"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString file = QDir(dir_->path()).filePath(files[0]);
        QCOMPARE(catcher_.urls, QList<QUrl>{QUrl::fromLocalFile(file)});
        QVERIFY(Member(file, "xl/workbook.xml").contains("<sheet name=\"Tessaro\""));
        const QString sheet = Member(file, "xl/worksheets/sheet1.xml");
        // (9.97 is written with the 16 digits of the double nearest to it)
        QVERIFY(sheet.contains("<c r=\"B5\"><v>0.056</v></c><c r=\"C5\"><v>9.97"));
        QVERIFY(sheet.contains("<c r=\"C6\"><v>-3.541</v></c>"));
        QVERIFY(Member(file, "xl/charts/chart1.xml").contains("<c:max val=\"2.072"));

        qputenv("TESSARO_WORKBOOK_VIEWER", "none");
        p.window.mnuCreateEXCELdiagram->trigger();
        QCOMPARE(catcher_.urls.size(), 1);  // written, not opened
        QVERIFY(Member(file, "xl/workbook.xml").contains("<sheet name=\"Tessaro_1\""));
    }

    void f6BeforeAnySeriesExplainsWhyNothingWasCreated() {
        Program p;
        p.window.show();
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                icon = box->icon();
                box->accept();
            }
        });
        p.window.mnuCreateEXCELdiagram->trigger();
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
