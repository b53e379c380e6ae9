// F6 in the window program: the workbook is written and handed to the desktop to open.
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <cstdlib>

#include "logger/engine/ChartExport.h"
#include "logger/gui/DesktopWorkbookViewer.h"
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

class ChartExportGuiTest : public QObject {
    Q_OBJECT
  private slots:
    void f6WritesTheWorkbookAndOpensItOnTheDesktop() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        qputenv("TESSARO_WORKBOOK_DIR", dir.path().toUtf8());
        qunsetenv("TESSARO_WORKBOOK_VIEWER");
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");

        testing::FakeWorld world;
        DesktopWorkbookViewer viewer;
        ChartExport chartExport(world.form, viewer);
        world.form.LoggedData = " .056\t 9.97\r\n 1.064\t 9.97\r\n";
        world.form.SampleTime = 1.064f;
        world.form.mnuCreateEXCELdiagram_Click();
        QVERIFY(world.view.messages.empty());

        const QStringList files = QDir(dir.path()).entryList({"Tessaro_*.xlsx"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls[0], QUrl::fromLocalFile(QDir(dir.path()).filePath(files[0])));

        qputenv("TESSARO_WORKBOOK_VIEWER", "none");
        world.form.mnuCreateEXCELdiagram_Click();
        QCOMPARE(catcher.urls.size(), 1);  // written, not opened
        QDesktopServices::unsetUrlHandler("file");
        qunsetenv("TESSARO_WORKBOOK_DIR");
    }

    void withoutTheExportF6DoesNothing() {
        testing::FakeWorld world;
        {
            DesktopWorkbookViewer viewer;
            ChartExport chartExport(world.form, viewer);
            QVERIFY(world.form.excel != nullptr);
        }
        QVERIFY(world.form.excel == nullptr);
    }
};

}  // namespace tessaro

QTEST_MAIN(tessaro::ChartExportGuiTest)
#include "ChartExportGuiTest.moc"
