#include <QAccessible>
#include <QApplication>
#include <QClipboard>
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

    // The caret and the selection by keys, and Ctrl+C copies the selection as held: CR LF
    // stays CR LF, tabs stay tabs.
    void keysMoveTheCaretAndSelectAndCtrlCCopiesTheTextAsHeld() {
        frmClipboard viewer;
        const QString text = "ab\tc\r\nde\r\n\r\nlast";
        viewer.ShowText(text.toStdString());
        ClipboardTextView* view = viewer.txtClipboard;
        view->setFocus();
        QClipboard* clipboard = QGuiApplication::clipboard();
        auto copied = [&] {
            clipboard->setText("before");
            QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
            return clipboard->text();
        };
        struct Step {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            qsizetype caret;
            QString selected;
        };
        const Step steps[] = {
            {Qt::Key_Right, Qt::ShiftModifier, 1, "a"},
            {Qt::Key_Right, Qt::ShiftModifier, 2, "ab"},
            {Qt::Key_End, Qt::ShiftModifier, 4, "ab\tc"},
            {Qt::Key_Right, Qt::ShiftModifier, 6, "ab\tc\r\n"},  // over the whole line break
            {Qt::Key_Down, Qt::ShiftModifier, 10, "ab\tc\r\nde\r\n"},
            {Qt::Key_Up, Qt::NoModifier, 6, ""},
            {Qt::Key_End, Qt::NoModifier, 8, ""},
            {Qt::Key_Up, Qt::NoModifier, 2, ""},  // the same column on the line above
            {Qt::Key_Left, Qt::NoModifier, 1, ""},
            {Qt::Key_Down, Qt::NoModifier, 7, ""},
            {Qt::Key_Down, Qt::NoModifier, 10, ""},  // an empty line: its only position
            {Qt::Key_Left, Qt::NoModifier, 8, ""},   // back over CR LF to the end of "de"
            {Qt::Key_End, Qt::ControlModifier, 16, ""},
            {Qt::Key_Home, Qt::ShiftModifier, 12, "last"},
            {Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 0, text},
            {Qt::Key_Right, Qt::NoModifier, 16, ""},  // a selection collapses to its end
            {Qt::Key_Right, Qt::NoModifier, 16, ""},  // nothing beyond the end
            {Qt::Key_PageUp, Qt::ShiftModifier, 4, text.mid(4)},  // its column on the first line
        };
        for (const Step& step : steps) {
            QTest::keyClick(view, step.key, step.modifiers);
            const QString at = QString("key %1 to %2").arg(step.key, 0, 16).arg(step.caret);
            QVERIFY2(view->CaretPosition() == step.caret,
                     qPrintable(at + QString(", caret %1").arg(view->CaretPosition())));
            QVERIFY2(view->SelectedText() == step.selected, qPrintable(at));
            QCOMPARE(copied(), step.selected.isEmpty() ? QString("before") : step.selected);
        }
        QTest::keyClick(view, Qt::Key_Home);
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(copied(), text);
        QCOMPARE(view->SelectionStart(), 0);
        QCOMPARE(view->SelectionEnd(), text.size());
        // A new text puts the caret at its start, with nothing selected.
        viewer.ShowText("x\r\ny");
        QCOMPARE(view->CaretPosition(), 0);
        QCOMPARE(view->SelectedText(), QString());
    }

    // The mouse sets the caret, a drag and a Shift+click select, a double-click selects a
    // word; Page Up/Down and Ctrl+End keep the caret in view over a million lines.
    void mouseSelectsAndPagesKeepTheCaretInView() {
        frmClipboard viewer;
        viewer.ShowText(" .25\t 1.5\r\n .5\t 1.75\r\n .75\t 2\r\n");
        ClipboardTextView* view = viewer.txtClipboard;
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QWidget* port = view->viewport();
        const QPoint start = view->CharacterRect(1).topLeft() + QPoint(1, 2);  // before ".25"
        const QPoint end = view->CharacterRect(16).topLeft() + QPoint(1, 2);   // before "1.75"
        QTest::mousePress(port, Qt::LeftButton, {}, start);
        QCOMPARE(view->CaretPosition(), 1);
        QMouseEvent move(QEvent::MouseMove, QPointF(end), port->mapToGlobal(QPointF(end)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &move);
        QTest::mouseRelease(port, Qt::LeftButton, {}, end);
        QCOMPARE(view->SelectedText(), QString(".25\t 1.5\r\n .5\t "));
        QTest::mouseClick(port, Qt::LeftButton, {}, start);
        QCOMPARE(view->SelectedText(), QString());
        QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, end);
        QCOMPARE(view->SelectedText(), QString(".25\t 1.5\r\n .5\t "));
        QTest::mouseDClick(port, Qt::LeftButton, {}, end + QPoint(2, 0));
        QCOMPARE(view->SelectedText(), QString("1.75"));

        std::string lines;
        for (int i = 1; i <= 1000000; ++i)
            lines += std::to_string(i) + "\r\n";
        viewer.ShowText(lines);
        const int page = view->verticalScrollBar()->pageStep();
        QVERIFY(page > 5);
        QTest::keyClick(view, Qt::Key_PageDown);
        QCOMPARE(view->CaretPosition(), view->Text().indexOf(QString::number(page + 1) + "\r"));
        QCOMPARE(view->FirstVisibleLine(), page);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view->CaretPosition(), view->Text().size());
        QVERIFY(view->FirstVisibleLine() > 1000000 - page);
        QVERIFY(port->rect().contains(view->CharacterRect(view->CaretPosition())));
        QTest::keyClick(view, Qt::Key_PageUp, Qt::ShiftModifier);
        QCOMPARE(view->SelectedText().count("\r\n"), page);
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(view->FirstVisibleLine(), 0);
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);  // selects all, the view stays
        QCOMPARE(view->SelectedText().size(), view->Text().size());
        QCOMPARE(view->FirstVisibleLine(), 0);
    }

    // Screen readers and other at-spi clients read the text, the caret and the selection
    // through the accessible text interface, and may move them.
    void accessibleTextInterfaceGivesTheTextCaretAndSelection() {
        frmClipboard viewer;
        const QString text = " .25\t 1.5\r\n .5\t 1.75\r\n";
        viewer.ShowText(text.toStdString());
        ClipboardTextView* view = viewer.txtClipboard;
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(view);
        QVERIFY(a11y != nullptr);
        QCOMPARE(a11y->role(), QAccessible::EditableText);
        QVERIFY(a11y->state().readOnly);
        QVERIFY(a11y->state().multiLine);
        QCOMPARE(a11y->text(QAccessible::Name), QString("View Clipboard"));
        QAccessibleTextInterface* t = a11y->textInterface();
        QVERIFY(t != nullptr);
        QCOMPARE(t->characterCount(), int(text.size()));
        QCOMPARE(t->text(0, t->characterCount()), text);
        QCOMPARE(t->text(11, -1), QString(" .5\t 1.75\r\n"));
        int from = -1, to = -1;
        QCOMPARE(t->textAtOffset(15, QAccessible::LineBoundary, &from, &to),
                 QString(" .5\t 1.75\r\n"));
        QCOMPARE(t->cursorPosition(), 0);
        QCOMPARE(t->selectionCount(), 0);

        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(t->cursorPosition(), 11);
        QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(t->selectionCount(), 1);
        t->selection(0, &from, &to);
        QCOMPARE(from, 11);
        QCOMPARE(to, 20);
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        t->selection(0, &from, &to);
        QCOMPARE(to - from, int(text.size()));

        t->setCursorPosition(5);
        QCOMPARE(view->CaretPosition(), 5);
        QCOMPARE(t->selectionCount(), 0);
        t->setSelection(0, 1, 4);
        QCOMPARE(view->SelectedText(), QString(".25"));
        t->removeSelection(0);
        QCOMPARE(t->selectionCount(), 0);
        // Where a character is on the screen, and which one is at a point.
        const QRect place = t->characterRect(14);
        QVERIFY(!place.isEmpty());
        QVERIFY(QRect(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size())
                    .contains(place));
        QCOMPARE(t->offsetAtPoint(place.topLeft() + QPoint(1, 1)), 14);
    }
};

}  // namespace tessaro

QTEST_MAIN(tessaro::frmClipboardTest)
#include "ClipboardViewerTest.moc"
