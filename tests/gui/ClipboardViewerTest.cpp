#include <QScrollBar>
#include <QtTest>
#include <string>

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
        // Long lines scroll instead of wrapping.
        viewer.ShowText(std::string(400, 'x') + "\r\n1");
        QCOMPARE(viewer.txtClipboard->blockCount(), 2);
        QVERIFY(viewer.txtClipboard->horizontalScrollBar()->maximum() > 0);
    }

    // A million lines: every line is there, in order, and the view scrolls to any of them.
    void aMillionLinesAreShownAndScrolled() {
        std::string text;
        for (int i = 1; i <= 1000000; ++i)
            text += " " + std::to_string(i) + "\t 1.5\r\n";
        frmClipboard viewer;
        viewer.ShowText(text);
        ClipboardTextView* view = viewer.txtClipboard;
        QCOMPARE(view->blockCount(), 1000001);  // the text ends with a line break
        QCOMPARE(view->Line(0), QString(" 1\t 1.5"));
        QCOMPARE(view->Line(999999), QString(" 1000000\t 1.5"));
        QCOMPARE(view->Line(1000000), QString());
        QTest::qWait(20);
        view->verticalScrollBar()->setValue(500000);
        QCOMPARE(view->FirstVisibleLine(), 500000);
        QTest::keyClick(view, Qt::Key_PageDown);
        QVERIFY(view->FirstVisibleLine() > 500000);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        QVERIFY(view->FirstVisibleLine() > 999900);
        // A line break of any kind ends a line.
        viewer.ShowText("a\rb\nc\r\nd");
        QCOMPARE(view->toPlainText(), QString("a\nb\nc\nd"));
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
