#include <QScrollBar>
#include <QtTest>

#include "gui/ClipboardViewer.h"

namespace tessaro {

class frmClipboardTest : public QObject {
    Q_OBJECT
  private slots:
    void layoutAsDesigned() {
        frmClipboard viewer;
        QCOMPARE(viewer.windowTitle(), QString("View Clipboard"));
        QVERIFY(viewer.parentWidget() == nullptr);
        QVERIFY(viewer.isWindow());
        QCOMPARE(viewer.size(), QSize(296, 434));
        QCOMPARE(viewer.txtClipboard->geometry(), QRect(0, 0, 297, 433));
        QCOMPARE(viewer.txtClipboard->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(viewer.txtClipboard->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(viewer.txtClipboard->lineWrapMode(), QPlainTextEdit::NoWrap);
    }

    void everyRequestShowsTheCurrentText() {
        frmClipboard viewer;
        viewer.ShowText("1.2\r\n3.4");
        QVERIFY(viewer.isVisible());
        QVERIFY(!viewer.isModal());
        QCOMPARE(viewer.txtClipboard->toPlainText(), QString("1.2\n3.4"));
        QCOMPARE(viewer.txtClipboard->blockCount(), 2);

        viewer.close();  // closed by the user, shown again by the next request
        viewer.ShowText(" ,25\t 1,5\r\n");
        QVERIFY(viewer.isVisible());
        QCOMPARE(viewer.txtClipboard->toPlainText(), QString(" ,25\t 1,5\n"));
        viewer.ShowText("");
        QCOMPARE(viewer.txtClipboard->toPlainText(), QString());
    }
};

}  // namespace tessaro

QTEST_MAIN(tessaro::frmClipboardTest)
#include "ClipboardViewerTest.moc"
