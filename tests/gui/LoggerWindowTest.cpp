// A short series in the real window (Qt view, pump and clipboard), the question box answered
// as a user would, and the copy menu read back through the real QClipboard.
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "form/TessaroForm.h"
#include "gui/ClipboardViewer.h"
#include "gui/MainWindow.h"
#include "gui/QtClipboard.h"
#include "gui/QtEventPump.h"
#include "gui/QtFormView.h"
#include "tests/form/LoggerWorld.h"

namespace tessaro {

using testing::FakeKordel;
using testing::FakeMeter;

class LoggerWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void seriesThenCopyMenu() {
        FakeKordel kordel;
        FakeMeter meter(kordel);
        meter.frameOf = [](int n) { return n % 5; };
        frmTessaro window;
        QtEventPump pump;
        QtFormView view(window, pump);
        QtClipboard clipboard;
        TessaroForm form(view, pump, kordel, clipboard);
        window.Bind(form);
        window.show();
        form.Form_Load();

        // Answers the modal question box as a user does: Yes, then DISCONNECT.
        QStringList questions;
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            questions << box->windowTitle() + ": " + box->text();
            box->button(QMessageBox::Yes)->click();
            QTimer::singleShot(0, window.cmdDisconnect, &QPushButton::click);
        });
        answerer.start(5);

        window.txtInterval->setText("1");
        window.txttmax->setText("3");
        window.cmdStart->click();
        window.cmdConnect->click();  // returns when the live loop has ended
        answerer.stop();

        QCOMPARE(questions, QStringList{"Data logger ready!: Copy values to clipboard?"});
        // The live pass decodes frame 0; the samples are frames 1, 19 and 37.
        const QString series = " .056\t-3.541\r\n 1.064\t 192.3\r\n 2.072\t 34.8\r\n";
        QClipboard* system = QGuiApplication::clipboard();
        QCOMPARE(system->text(), series);
        QCOMPARE(window.lbli->text(), QString("i = 3"));
        QCOMPARE(window.lblMax->text(), QString("MAX = 192.3"));
        QCOMPARE(window.lblMin->text(), QString("MIN =-3.541"));

        // F3 with the decimal comma; the logged text itself keeps its points.
        window.mnuDecSeparatorIsComma->trigger();
        QVERIFY(window.mnuDecSeparatorIsComma->isChecked());
        window.mnuCopyLoggedData->trigger();
        QCOMPARE(system->text(), QString(" ,056\t-3,541\r\n 1,064\t 192,3\r\n 2,072\t 34,8\r\n"));
        QCOMPARE(QString::fromStdString(form.LoggedData), series);

        // F2 and F4: spot readings of the big display, one per line.
        const QString shown = window.lblValue->text();
        QVERIFY(!shown.isEmpty());
        QString comma = shown;
        comma.replace('.', ',');
        window.mnuCopyActualvalue->trigger();
        QCOMPARE(system->text(), comma);
        window.mnuDecSeparatorIsComma->trigger();
        QVERIFY(!window.mnuDecSeparatorIsComma->isChecked());
        window.mnuCopyAddActual->trigger();
        QCOMPARE(system->text(), comma + "\r\n" + shown);

        // F5: the viewer shows the clipboard's current text.
        window.mnuViewClipboard->trigger();
        frmClipboard* viewer = view.ClipboardViewer();
        QVERIFY(viewer != nullptr);
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->txtClipboard->toPlainText(), comma + "\n" + shown);
        window.mnuCopyLoggedData->trigger();
        window.mnuViewClipboard->trigger();
        QCOMPARE(view.ClipboardViewer(), viewer);
        QCOMPARE(viewer->txtClipboard->toPlainText(), QString(series).replace("\r\n", "\n"));
    }
};

}  // namespace tessaro

QTEST_MAIN(tessaro::LoggerWindowTest)
#include "LoggerWindowTest.moc"
