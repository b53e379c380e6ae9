// The real main window on the offscreen platform: its layout, and its controls driving the
// engine through the Qt view and pump (the meter is the fake KORDEL).
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdint>
#include <cstring>
#include <functional>

#include "form/TessaroForm.h"
#include "gui/ClipboardViewer.h"
#include "gui/ElidedLabel.h"
#include "gui/MainWindow.h"
#include "gui/QtClipboard.h"
#include "gui/QtEventPump.h"
#include "gui/QtFormView.h"
#include "logger/FormSettings.h"
#include "reader/protocols/Registry.h"
#include "tests/form/Frames.h"
#include "tests/support/FakeWorld.h"

using namespace tessaro;

namespace {

// One window wired to the engine, the meter faked.
struct Window {
    frmTessaro window;
    QtEventPump pump;
    QtFormView view{window, pump};
    testing::FakeKordel kordel;
    QtClipboard clipboard;
    TessaroForm form{view, pump, kordel, clipboard};
    explicit Window(IniWizard* settings = nullptr) {
        form.settings = settings;
        window.Bind(form);
        form.Form_Load();
        window.show();
    }
};

// Runs `action` as soon as the event loop is running again (inside the live loop's pumps).
void Soon(std::function<void()> action, int ms = 0) {
    QTimer::singleShot(ms, QCoreApplication::instance(), std::move(action));
}

QRect Twips(int left, int top, int width, int height) {
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

}  // namespace

class frmTessaroTest : public QObject {
    Q_OBJECT

  private slots:
    void layoutIsAsDesigned() {
        Window w;
        frmTessaro& f = w.window;
        QCOMPARE(f.windowTitle(), QString("Read Tessaro  V1.0 Beta"));
        // TESSARO_SCREENSHOT=file.png keeps a picture of the window for a look by eye.
        if (qEnvironmentVariableIsSet("TESSARO_SCREENSHOT")) {
            w.view.SetText("lblValue", "-3.541");
            f.grab().save(qEnvironmentVariable("TESSARO_SCREENSHOT"));
            w.view.SetText("lblValue", "0");
        }
        struct Row {
            QWidget* control;
            QWidget* container;
            QString caption;
            QRect place;
        } rows[] = {
            {f.Frame1, f.centralWidget(), "MULTIMETER DISPLAY", Twips(120, 360, 7095, 1935)},
            {f.lblValue, f.Frame1, "0", Twips(120, 240, 6855, 1575)},
            {f.Frame2, f.centralWidget(), "CONNECTION", Twips(7320, 120, 1935, 2415)},
            {f.lblConnection, f.Frame2, "DISCONNECTED", Twips(240, 360, 1335, 255)},
            {f.cmdConnect, f.Frame2, "CONNECT", Twips(240, 720, 1455, 375)},
            {f.cmdDisconnect, f.Frame2, "DISCONNECT", Twips(240, 1200, 1455, 375)},
            {f.optComport[0], f.Frame2, "COM1", Twips(240, 1680, 1335, 255)},
            {f.optComport[1], f.Frame2, "COM2", Twips(240, 1920, 1335, 255)},
            {f.txtLink, f.Frame2, "", Twips(1200, 1920, 495, 285)},
            {f.Frame3, f.centralWidget(), "DATA LOGGER", Twips(120, 2640, 9135, 2535)},
            {f.Label1, f.Frame3, "dt/s =", Twips(480, 360, 495, 375)},
            {f.txtInterval, f.Frame3, "1", Twips(1080, 360, 975, 285)},
            {f.Label2, f.Frame3, "tmax/s =", Twips(360, 720, 735, 255)},
            {f.txttmax, f.Frame3, "10000", Twips(1080, 720, 975, 285)},
            {f.cmdStart, f.Frame3, "START", Twips(2160, 240, 855, 375)},
            {f.cmdStop, f.Frame3, "STOP", Twips(2160, 720, 855, 375)},
            {f.chkCook, f.Frame3, "\"Cook\" values by function y =ax + b",
             Twips(240, 1320, 2895, 255)},
            {f.Label3, f.Frame3, "a = ", Twips(600, 1680, 375, 255)},
            {f.txtCookA, f.Frame3, "1", Twips(1080, 1680, 975, 285)},
            {f.Label4, f.Frame3, "b = ", Twips(600, 2040, 375, 255)},
            {f.txtCookB, f.Frame3, "0", Twips(1080, 2040, 975, 285)},
            {f.Frame4, f.centralWidget(), "DATA INFO", Twips(3960, 2880, 4935, 1935)},
            {f.lbli, f.Frame4, "i = 0", Twips(240, 360, 1455, 255)},
            {f.lblt, f.Frame4, "t = 0", Twips(240, 600, 1455, 255)},
            {f.lbly, f.Frame4, "y =", Twips(240, 840, 1935, 255)},
            {f.lbldy, f.Frame4, "dy =", Twips(240, 1080, 1935, 255)},
            {f.lblMin, f.Frame4, "MIN =", Twips(240, 1320, 1455, 255)},
            {f.lblMax, f.Frame4, "MAX =", Twips(240, 1560, 1455, 255)},
        };
        const QRect client = f.centralWidget()->rect();
        for (const Row& row : rows) {
            const QString name = row.control->objectName();
            QVERIFY2(row.control->parentWidget() == row.container, qPrintable(name));
            QVERIFY2(row.control->geometry() == row.place, qPrintable(name));
            QCOMPARE(QString::fromStdString(w.view.Text(name.toStdString())), row.caption);
            // Every control lies wholly inside the window's client area.
            const QRect inClient(row.control->mapTo(f.centralWidget(), QPoint(0, 0)),
                                 row.control->size());
            QVERIFY2(client.contains(inClient), qPrintable(name));
        }
        // Frame4 lies in front of Frame3.
        const auto siblings = f.centralWidget()->children();
        QVERIFY(siblings.indexOf(f.Frame4) > siblings.indexOf(f.Frame3));

        QVERIFY(f.lblValue->alignment() & Qt::AlignRight);
        QCOMPARE(QFontInfo(f.lblValue->font()).pointSize(), 72);
        QVERIFY(f.lblValue->font().bold());
        QCOMPARE(f.lblValue->font().family(), QString("Arial"));
        QCOMPARE(f.lblValue->palette().color(QPalette::WindowText), QColor(0, 255, 0));
        QCOMPARE(f.lblValue->palette().color(QPalette::Window), QColor(64, 0, 64));
        QVERIFY(f.lblValue->autoFillBackground());
        QCOMPARE(f.lblConnection->palette().color(QPalette::WindowText), QColor(192, 0, 0));
        QVERIFY(f.optComport[0]->isChecked());
        QVERIFY(!f.optComport[1]->isChecked());
        QCOMPARE(f.chkCook->checkState(), Qt::Unchecked);

        struct Item {
            QAction* action;
            QString caption;
            QKeySequence key;
        } items[] = {
            {f.mnuExit, "Exit", {}},
            {f.mnuCopyActualvalue, "Copy actual value", QKeySequence(Qt::Key_F2)},
            {f.mnuCopyLoggedData, "Copy logged data", QKeySequence(Qt::Key_F3)},
            {f.mnuCopyAddActual, "Add actual value to clipboard", QKeySequence(Qt::Key_F4)},
            {f.mnuViewClipboard, "View clipboard", QKeySequence(Qt::Key_F5)},
            {f.mnuCreateEXCELdiagram, "Create Excel diagram", QKeySequence(Qt::Key_F6)},
            {f.mnuDecSeparatorIsComma, "Decimal point = comma", {}},
            {f.mnuPorts, "Ports...", {}},
            {f.mnuAbout, "About...", {}},
        };
        for (const Item& item : items) {
            QCOMPARE(item.action->text(), item.caption);
            QCOMPARE(QString::fromStdString(w.view.Text(item.action->objectName().toStdString())),
                     item.caption);
            QCOMPARE(item.action->shortcut(), item.key);
        }
        QVERIFY(f.mnuDecSeparatorIsComma->isCheckable());
        QVERIFY(!f.mnuDecSeparatorIsComma->isChecked());
        QStringList menus;
        for (QAction* a : f.menuBar()->actions())
            menus << a->text();
        // The designed menus keep their places; View (the live graph) comes after them.
        QCOMPARE(menus, (QStringList{"File", "Copy", "Special", "Options", "View"}));
        QCOMPARE(f.mnuView->actions(), (QList<QAction*>{f.mnuGraph}));
        QCOMPARE(f.mnuGraph->text(), QString("Graph"));
        QCOMPARE(f.mnuGraph->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));

        // The unit label lies in the client, under the display, over no designed control.
        QVERIFY(f.lblUnit->parentWidget() == f.centralWidget());
        QVERIFY(client.contains(f.lblUnit->geometry()));
        QVERIFY(f.lblUnit->geometry().top() >= f.Frame1->geometry().bottom());
        for (const Row& row : rows) {
            const QRect inClient(row.control->mapTo(f.centralWidget(), QPoint(0, 0)),
                                 row.control->size());
            QVERIFY2(!f.lblUnit->geometry().intersects(inClient),
                     qPrintable(row.control->objectName()));
        }
        QCOMPARE(f.lblUnit->text(), QString());
        QCOMPARE(w.view.Text("mnuFile"), std::string("File"));
        // Alt and the first letter opens each menu; the captions carry no mnemonic marker.
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        for (QMenu* menu : {f.mnuFile, f.mnuCopy, f.mnuSpecial, f.mnuOptions, f.mnuView}) {
            QTest::keyClick(&f, menu->title().front().toLatin1(), Qt::AltModifier);
            QTRY_COMPARE(f.menuBar()->activeAction(), menu->menuAction());
            menu->hide();
            QTest::keyClick(&f, Qt::Key_Escape);
        }
        QCOMPARE(f.mnuCopy->actions(),
                 (QList<QAction*>{f.mnuCopyActualvalue, f.mnuCopyLoggedData, f.mnuCopyAddActual}));
        // The designed items first, in their places; the meter and the ports after them.
        const QList<QAction*> options = f.mnuOptions->actions();
        QCOMPARE(options.size(), 5);
        QCOMPARE(options[0], f.mnuDecSeparatorIsComma);
        QCOMPARE(options[1], f.mnuAbout);
        QVERIFY(options[2]->isSeparator());
        QCOMPARE(options[3], f.mnuMeter->menuAction());
        QCOMPARE(options[4], f.mnuPorts);
        QCOMPARE(f.mnuMeter->title(), QString("Meter"));
    }

    // Options > Meter lists every meter and checks the form's; a choice there is what the next
    // CONNECT opens and what the close keeps in the settings file.
    void meterMenuChoosesTheMeterTheSettingsKeep() {
        QCoreApplication::sendPostedEvents();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString ini = dir.filePath("tessaro.ini");
        {
            QFile file(ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[frmTessaro]\nCtrl 13=60\nMeter=ut71x\n");
        }
        IniWizard settings(dir.filePath("tessaro").toStdString(), {});
        Window w(&settings);
        frmTessaro& f = w.window;
        QStringList names, checked;
        for (QAction* item : f.mnuMeterItems) {
            names << item->data().toString();
            QVERIFY(item->isCheckable());
        }
        QCOMPARE(names, (QStringList{"lcd14", "fs9922", "es519xx-19200", "es519xx-2400", "ascii-d",
                                     "ascii-d-600", "ut71x"}));
        QCOMPARE(QString::fromStdString(w.form.Meter), QString("ut71x"));
        f.ShowMeterChoice();
        for (QAction* item : f.mnuMeterItems)
            if (item->isChecked())
                checked << item->data().toString();
        QCOMPARE(checked, QStringList{"ut71x"});

        f.mnuMeterItems[2]->trigger();
        QCOMPARE(QString::fromStdString(w.form.Meter), QString("es519xx-19200"));
        QVERIFY(f.mnuMeterItems[2]->isChecked());
        QVERIFY(!f.mnuMeterItems.back()->isChecked());

        w.kordel.openResult = 0;
        Soon([&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->accept();
            Soon([&] { QTest::mouseClick(w.window.cmdDisconnect, Qt::LeftButton); }, 20);
        });
        QTest::mouseClick(w.window.cmdConnect, Qt::LeftButton);
        QCOMPARE(w.kordel.opened, std::vector<std::string>{"COM1:19200,O,7,1"});

        QTimer answer;  // answers the questions of the close, if any
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->accept();
        });
        answer.start(5);
        w.window.close();
        answer.stop();
        QFile saved(ini);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(saved.readAll());
        QVERIFY2(text.contains("Meter=es519xx-19200\n"), qPrintable(text));
        QVERIFY2(!text.contains("Meter=ut71x"), qPrintable(text));
    }

    // The icon in every rendered size; Tab follows the frames as laid out.
    void iconAndTabOrder() {
        Window w;
        frmTessaro& f = w.window;
        QCOMPARE(f.windowIcon().availableSizes(),
                 (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
        const QList<QWidget*> expected{f.cmdConnect,    f.cmdDisconnect, f.optComport[0],
                                       f.optComport[1], f.txtLink,       f.txtInterval,
                                       f.txttmax,       f.cmdStart,      f.cmdStop,
                                       f.chkCook,       f.txtCookA,      f.txtCookB};
        QList<QWidget*> chain;
        for (QWidget* next = f.cmdConnect; chain.size() < expected.size() * 2;
             next = next->nextInFocusChain()) {
            if ((next->focusPolicy() & Qt::TabFocus) && f.isAncestorOf(next))
                chain << next;
            if (next->nextInFocusChain() == f.cmdConnect)
                break;
        }
        QCOMPARE(chain, expected);
    }

    // A larger window gives its room to the display; CONNECTION keeps to the right edge and the
    // logger frames to the bottom. Back at the designed size every place is as designed.
    void windowGrowsWithTheDisplayAndKeepsTheDesignedSizeAsDefault() {
        Window w;
        frmTessaro& f = w.window;
        const QSize designed = f.size();
        QCOMPARE(f.centralWidget()->size(), QSize(629, 353));
        QCOMPARE(f.minimumSize(), designed);
        QVERIFY(f.maximumSize().width() > designed.width());

        f.resize(designed + QSize(300, 200));
        QCoreApplication::processEvents();
        QCOMPARE(f.centralWidget()->size(), QSize(929, 553));
        QCOMPARE(f.Frame1->geometry(), Twips(120, 360, 7095, 1935).adjusted(0, 0, 300, 200));
        QCOMPARE(f.lblValue->geometry(), Twips(120, 240, 6855, 1575).adjusted(0, 0, 300, 200));
        QCOMPARE(f.Frame2->geometry(), Twips(7320, 120, 1935, 2415).translated(300, 0));
        QCOMPARE(f.Frame3->geometry(), Twips(120, 2640, 9135, 2535).adjusted(0, 200, 300, 200));
        QCOMPARE(f.Frame4->geometry(), Twips(3960, 2880, 4935, 1935).translated(300, 200));
        QCOMPARE(f.cmdConnect->geometry(), Twips(240, 720, 1455, 375));  // inside its frame
        QVERIFY(!f.Frame1->geometry().intersects(f.Frame2->geometry()));
        QVERIFY(f.centralWidget()->rect().contains(f.Frame3->geometry()));

        f.resize(designed);
        QCoreApplication::processEvents();
        QCOMPARE(f.Frame1->geometry(), Twips(120, 360, 7095, 1935));
        QCOMPARE(f.Frame2->geometry(), Twips(7320, 120, 1935, 2415));
        QCOMPARE(f.Frame3->geometry(), Twips(120, 2640, 9135, 2535));
        QCOMPARE(f.Frame4->geometry(), Twips(3960, 2880, 4935, 1935));
    }

    // The display, its unit label and the byte box lay out together at the designed size and
    // in a larger window: the label stays under the digits, outside them, along the display's
    // right edge; the digits grow with their box and still fit it.
    void displayUnitLabelAndByteBoxLayOutTogetherAtEverySize() {
        Window w;
        frmTessaro& f = w.window;
        f.lblValue->setText("-8.888");
        f.lblUnit->setText(QString::fromUtf8("V DC AUTO (\u22128.888 mV)"));
        const QSize designed = f.size();
        int designedPoints = 0;
        for (const QSize size : {designed, QSize(1100, 650), designed}) {
            f.resize(size);
            QCoreApplication::processEvents();
            QCOMPARE(f.size(), size);
            QWidget* client = f.centralWidget();
            auto inClient = [client](QWidget* w) {
                return QRect(w->mapTo(client, QPoint(0, 0)), w->size());
            };
            const QRect display = inClient(f.Frame1);
            const QRect digits = inClient(f.lblValue);
            const QRect unit = f.lblUnit->geometry();
            const QRect link = inClient(f.txtLink);
            const QString at = QString("at %1x%2").arg(size.width()).arg(size.height());
            QVERIFY2(client->rect().contains(unit), qPrintable(at));
            QVERIFY2(!unit.intersects(display) && !unit.intersects(digits), qPrintable(at));
            QVERIFY2(unit.top() >= display.bottom() && unit.top() - display.bottom() < 10,
                     qPrintable(at));
            QCOMPARE(unit.right(), display.right());
            QVERIFY2(unit.bottom() < inClient(f.Frame3).top(), qPrintable(at));
            QVERIFY2(!link.intersects(display) && !link.intersects(unit), qPrintable(at));
            QVERIFY2(inClient(f.Frame2).contains(link), qPrintable(at));
            QVERIFY2(!f.Frame2->geometry().intersects(display), qPrintable(at));
            // The label's words fit its box; the digits fit theirs.
            const QFontMetrics unitMetrics(f.lblUnit->font());
            QVERIFY2(unitMetrics.horizontalAdvance(f.lblUnit->text()) <= unit.width(),
                     qPrintable(at));
            const QFontMetrics metrics(f.lblValue->font());
            QVERIFY2(metrics.horizontalAdvance(f.lblValue->text()) <= digits.width(),
                     qPrintable(at));
            QVERIFY2(metrics.height() <= digits.height() + 4, qPrintable(at));
            if (size == designed && designedPoints == 0)
                designedPoints = f.lblValue->font().pointSize();
            else if (size == designed)
                QCOMPARE(f.lblValue->font().pointSize(), designedPoints);
            else
                QVERIFY2(f.lblValue->font().pointSize() > designedPoints, qPrintable(at));
        }
        QCOMPARE(designedPoints, 72);
    }

    void connectShowsTheMeterAndDisconnectEndsTheLoop() {
        Window w;
        std::vector<int> frames = testing::kFrameMinus3541;
        std::size_t next = 0;
        w.kordel.whenEmpty = [&] { return frames[next++ % frames.size()]; };
        bool sawConnected = false;
        // Clicked from inside the live loop's pumps, once the value is on the display.
        std::function<void()> check = [&] {
            if (w.window.lblValue->text() == "-3.541") {
                sawConnected = w.window.lblConnection->text() == "CONNECTED" &&
                               w.window.lblConnection->palette().color(QPalette::WindowText) ==
                                   QColor(0, 128, 0);
                QTest::mouseClick(w.window.cmdDisconnect, Qt::LeftButton);
            } else {
                Soon(check, 5);
            }
        };
        Soon(check);
        QTest::mouseClick(w.window.cmdConnect, Qt::LeftButton);  // returns when the loop ends

        QVERIFY(sawConnected);
        QCOMPARE(w.kordel.opened, std::vector<std::string>{"COM1:2400,N,8,1"});
        // The pass that was running ends with one more read on the closed port: DISCONNECTED,
        // unless that read (a time-out at the frame's last place) completed a frame.
        const QColor colour = w.window.lblConnection->palette().color(QPalette::WindowText);
        if (w.window.lblConnection->text() == "CONNECTED") {
            QCOMPARE(colour, QColor(0, 128, 0));
            QCOMPARE(w.window.lblValue->text(), QString("-3.541"));
        } else {
            QCOMPARE(w.window.lblConnection->text(), QString("DISCONNECTED"));
            QCOMPARE(colour, QColor(192, 0, 0));
        }
        QCOMPARE(w.kordel.closeCount, 1);
        QVERIFY(!w.window.txtLink->text().isEmpty());
    }

    // Options > Meter > Find my meter: the next CONNECT finds the meter (the port is opened
    // with each meter's settings in turn), and the one found is then the meter checked.
    void findMyMeterFindsTheMeterAndKeepsItChecked() {
        Window w;
        frmTessaro& f = w.window;
        f.mnuFindMeter->trigger();
        QCOMPARE(QString::fromStdString(w.form.Meter), QString("auto"));
        f.ShowMeterChoice();
        QVERIFY(f.mnuFindMeter->isChecked());
        const auto frame = protocols::MakeProtocol("fs9922")->Encode(
            protocols::MakeReading(protocols::ReadingState::Value, "0.567", protocols::Unit::Volt,
                                   protocols::Prefix::None, {}));
        std::vector<int> line(frame.begin(), frame.end());
        line.push_back(-1);
        w.kordel.whenEmpty = [line, i = std::size_t{0}]() mutable {
            return line[i++ % line.size()];
        };
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (w.window.lblValue->text() == ".567")
                QTest::mouseClick(w.window.cmdDisconnect, Qt::LeftButton);
        });
        watch.start(5);
        QTest::mouseClick(w.window.cmdConnect, Qt::LeftButton);  // returns after DISCONNECT
        QCOMPARE(QString::fromStdString(w.form.Meter), QString("fs9922"));
        auto* message = w.window.statusBar()->findChild<ElidedLabel*>("statusMessage");
        QVERIFY(message != nullptr);
        QVERIFY2(message->FullText().startsWith("Meter found on COM1: fs9922"),
                 qPrintable(message->FullText()));
        f.ShowMeterChoice();
        QVERIFY(!f.mnuFindMeter->isChecked());
        QVERIFY(f.mnuMeterItems[1]->isChecked());
    }

    void correctionControlsAndComPortReachTheEngine() {
        Window w;
        QTest::mouseClick(w.window.chkCook, Qt::LeftButton);
        QCOMPARE(w.window.chkCook->checkState(), Qt::Checked);
        w.window.txtCookA->selectAll();
        QTest::keyClicks(w.window.txtCookA, "1.5");
        QCOMPARE(w.form.CookA, 1.5f);
        w.view.SetText("txtCookB", "-2");  // set by code: the Change handler runs as well
        QCOMPARE(w.form.CookB, -2.0f);
        w.view.SetValue("chkCook", 2);  // greyed counts as off
        QCOMPARE(w.form.CookA, 1.0f);
        QCOMPARE(w.form.CookB, 0.0f);
        QTest::mouseClick(w.window.chkCook, Qt::LeftButton);  // a click goes from greyed to on
        QCOMPARE(w.view.Value("chkCook"), 1);
        QTest::mouseClick(w.window.chkCook, Qt::LeftButton);
        QCOMPARE(w.view.Value("chkCook"), 0);

        QTest::mouseClick(w.window.optComport[1], Qt::LeftButton);
        QCOMPARE(w.view.Value("optComport(0)"), 0);
        QCOMPARE(w.view.Value("optComport(1)"), 1);
        w.view.SetValue("optComport(1)", 0);  // restored as False: no port selected
        QCOMPARE(w.view.Value("optComport(1)"), 0);
        QCOMPARE(w.view.Value("optComport(0)"), 0);

        w.kordel.openResult = 0;
        w.kordel.errorText = "COM2 (/dev/ttyS1): busy: held by pid 4711 (tessaro-cli)";
        Soon([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            QCOMPARE(box->text(), QString("Could not open COM port!"));
            QCOMPARE(box->informativeText(),
                     QString("COM2 (/dev/ttyS1): busy: held by pid 4711 (tessaro-cli)"));
            QCOMPARE(box->windowTitle(), QString("Tessaro"));
            box->accept();
            // The loop runs on the closed port; DISCONNECT still answers.
            Soon([&] { QTest::mouseClick(w.window.cmdDisconnect, Qt::LeftButton); }, 20);
        });
        QTest::mouseClick(w.window.cmdConnect, Qt::LeftButton);
        QCOMPARE(w.kordel.opened, std::vector<std::string>{"COM2:2400,N,8,1"});
        QCOMPARE(w.window.lblValue->text(), QString("0"));
    }

    void viewerAndExit() {
        Window w;
        w.view.ShowClipboardViewer("1.234");
        QVERIFY(w.view.ClipboardViewer() != nullptr);
        QCOMPARE(w.view.ClipboardViewer()->txtClipboard->toPlainText(), QString("1.234"));
        frmClipboard* first = w.view.ClipboardViewer();
        w.view.ShowClipboardViewer("2");  // the same window, refreshed
        QCOMPARE(w.view.ClipboardViewer(), first);
        QCOMPARE(first->txtClipboard->toPlainText(), QString("2"));
        QVERIFY(w.view.ClipboardViewer()->isVisible());
        QVERIFY(w.view.ClipboardViewer()->parentWidget() == nullptr);

        w.window.mnuExit->trigger();
        QVERIFY(w.pump.Ending());
        QVERIFY(!w.window.isVisible());
        QVERIFY(!w.view.ClipboardViewer()->isVisible());
        // After the end no box is shown.
        QCOMPARE(w.view.MsgBox("late", vbYesNo, {}), int(vbNo));
    }

    // A settings file that cannot be read (here a folder of its name): the close box shows one
    // message naming it, leaves it as it is, and the window ends normally.
    void aSettingsFileThatCannotBeReadIsReportedOnceOnClose() {
        QCoreApplication::sendPostedEvents();  // the end requested by an earlier test
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString ini = dir.filePath("tessaro.ini");
        QVERIFY(QDir(dir.path()).mkdir("tessaro.ini"));
        IniWizard settings(dir.filePath("tessaro").toStdString(), {});
        Window w(&settings);
        QStringList shown;
        QTimer answer;  // answers every box shown while the window closes
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown << box->windowTitle() + ": " + box->text();
                box->accept();
            }
        });
        answer.start(5);
        w.window.close();
        answer.stop();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith("Tessaro: Could not read INI file " + ini),
                 qPrintable(shown[0]));
        QVERIFY(w.pump.Ending());
        QVERIFY(!w.window.isVisible());
        QVERIFY(QFileInfo(ini).isDir());
    }

    // Under X another client may destroy the window instead of asking it to close: it then
    // closes as with the close box (settings saved, program ended), not running on unseen.
    void windowDestroyedByAnotherClientClosesAsTheCloseBoxDoes() {
        QCoreApplication::sendPostedEvents();  // the end requested by an earlier test
        Window w;
        QVERIFY(w.window.internalWinId() != 0);
        auto destroyNotify = [](std::uint32_t window, std::uint8_t type) {
            unsigned char event[32] = {};
            event[0] = type;
            std::memcpy(event + 8, &window, sizeof window);
            qintptr result = 0;
            QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", event,
                                                                    &result);
            QCoreApplication::sendPostedEvents();
        };
        const auto own = static_cast<std::uint32_t>(w.window.internalWinId());
        destroyNotify(own + 1000, 17);  // another window
        destroyNotify(own, 22);         // another event (ConfigureNotify) of this window
        destroyNotify(own, 17 | 0x80);  // sent by a client, not reported by the server
        QVERIFY(w.window.isVisible());
        QVERIFY(!w.pump.Ending());

        destroyNotify(own, 17);
        QVERIFY(w.pump.Ending());
        QVERIFY(!w.window.isVisible());
    }

    // The pump dispatches what waits and returns, at most its gap after the last dispatch; a
    // bounded wait ends with the first event or at its bound (a hang here would run into the
    // test's time-out).
    void pumpWaitsOnlyUntilAnEventOrItsBound() {
        QtEventPump pump;
        bool ran = false;
        Soon([&] { ran = true; });
        pump.WaitForEvents(60000);
        QVERIFY(ran);
        pump.WaitForEvents(1);  // nothing arrives: returns at the bound
        ran = false;
        Soon([&] { ran = true; });
        QElapsedTimer pumping;
        pumping.start();
        while (!ran && pumping.elapsed() < 10 * QtEventPump::kMinGapMs)
            pump.DoEvents();
        QVERIFY(ran);
        QVERIFY(!pump.Ending());
    }

    // Exit while the live loop runs: the loop stops at its next pump, the click handler returns,
    // and the application's event loop ends normally (no exit from inside the stack).
    void exitDuringTheLiveLoopEndsTheEventLoopNormally() {
        QCoreApplication::sendPostedEvents();  // the end requested by an earlier test
        Window w;
        w.kordel.whenEmpty = [] { return 0x11; };  // bytes that never make a frame
        int readsAtExit = -1;
        bool connectReturned = false;
        Soon([&] {
            Soon(
                [&] {
                    w.window.mnuExit->trigger();
                    readsAtExit = w.kordel.reads;
                },
                30);
            QTest::mouseClick(w.window.cmdConnect, Qt::LeftButton);
            connectReturned = true;
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        watchdog.start(10000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(connectReturned);
        QCOMPARE(w.kordel.reads, readsAtExit);
        QVERIFY(!w.window.isVisible());
    }
};

QTEST_MAIN(frmTessaroTest)
#include "MainWindowTest.moc"
