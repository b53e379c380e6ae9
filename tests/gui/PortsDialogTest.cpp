// Options > Ports...: the machine's ports and USB HID cables listed (fakes of them: never the
// machine's own), COM1 and COM2 chosen among them and written to ports.conf with its other
// lines kept, a port plugged in meanwhile shown by Refresh.
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gui/MainWindow.h"
#include "gui/PortsDialog.h"

using namespace tessaro;

namespace {

ports::SerialPort Port(const char* node, const char* byId, const char* vendor, const char* product,
                       const char* ids, const char* serial, const char* driver) {
    ports::SerialPort p;
    p.node = node;
    p.byIdPath = byId;
    p.vendor = vendor;
    p.product = product;
    p.vendorId = std::string(ids).substr(0, 4);
    p.productId = std::string(ids).substr(5);
    p.serial = serial;
    p.driver = driver;
    return p;
}

const char* kFtdi = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1234567-if00-port0";
const char* kProlific = "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial-if00-port0";

std::vector<ports::HidCableEntry> NoCables() {
    return {};
}

std::string ReadFile(const QString& path) {
    std::ifstream in(path.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Selects the item of a choice that holds `path`.
bool Choose(QComboBox* box, const QString& path) {
    const int index = box->findData(path);
    box->setCurrentIndex(index);
    return index >= 0;
}

}  // namespace

class PortsDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void choosesAmongThePortsAndWritesPortsConf() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString conf = dir.filePath("kordel/ports.conf");
        QVERIFY(QDir(dir.path()).mkpath("kordel"));
        {
            std::ofstream(conf.toStdString())
                << "# the meter\nCOM1 = /dev/ttyUSB0\nCOM3=/dev/ttyACM9\n";
        }
        bool pluggedIn = false;
        auto list = [&] {
            std::vector<ports::SerialPort> found = {
                Port("/dev/ttyUSB0", kFtdi, "FTDI", "FT232R USB UART", "0403:6001", "A1234567",
                     "ftdi_sio"),
                Port("/dev/ttyACM0", "", "Arduino", "Uno", "2341:0043", "7503330", "cdc_acm"),
            };
            found[0].com = {{"COM1", "/dev/ttyUSB0", conf.toStdString() + ", line 2"}};
            if (pluggedIn)
                found.push_back(Port("/dev/ttyUSB1", kProlific, "Prolific", "USB-Serial",
                                     "067b:2303", "", "pl2303"));
            return found;
        };

        PortsDialog dialog(nullptr, list, conf.toStdString(), NoCables);
        QCOMPARE(dialog.portList->topLevelItemCount(), 2);
        const QTreeWidgetItem* ftdi = dialog.portList->topLevelItem(0);
        QCOMPARE((QStringList{ftdi->text(0), ftdi->text(1), ftdi->text(2), ftdi->text(3),
                              ftdi->text(4), ftdi->text(5)}),
                 (QStringList{"COM1", "/dev/ttyUSB0", "FTDI FT232R USB UART (0403:6001)",
                              "A1234567", kFtdi, "ftdi_sio"}));
        // The file's choice as it stands; COM2 has no line: the default.
        QCOMPARE(dialog.Choice(0), std::string("/dev/ttyUSB0"));
        QCOMPARE(dialog.Choice(1), std::string());
        QVERIFY(dialog.note->text().contains(conf));

        // Plugged in meanwhile: Refresh shows it and keeps the choices.
        pluggedIn = true;
        QTest::mouseClick(dialog.refreshButton, Qt::LeftButton);
        QCOMPARE(dialog.portList->topLevelItemCount(), 3);
        QCOMPARE(dialog.portList->topLevelItem(2)->text(1), QString("/dev/ttyUSB1"));
        QCOMPARE(dialog.Choice(0), std::string("/dev/ttyUSB0"));

        // COM1 the new adapter by its stable link, COM2 the Arduino; the other lines stay.
        QVERIFY(Choose(dialog.comChoice[0], kProlific));
        QVERIFY(Choose(dialog.comChoice[1], "/dev/ttyACM0"));
        dialog.buttons->button(QDialogButtonBox::Save)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(ReadFile(conf), "# the meter\nCOM1=" + std::string(kProlific) +
                                     "\nCOM3=/dev/ttyACM9\nCOM2=/dev/ttyACM0\n");

        // Opened again: the saved choices; COM2 back to the default removes its line.
        PortsDialog again(nullptr, list, conf.toStdString(), NoCables);
        QCOMPARE(again.Choice(0), std::string(kProlific));
        QCOMPARE(again.Choice(1), std::string("/dev/ttyACM0"));
        again.comChoice[1]->setCurrentIndex(0);
        QVERIFY(again.Save());
        QCOMPARE(ReadFile(conf),
                 "# the meter\nCOM1=" + std::string(kProlific) + "\nCOM3=/dev/ttyACM9\n");
    }

    void aFileThatCannotBeWrittenSaysWhyAndStaysOpen() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        { std::ofstream(dir.filePath("kordel").toStdString()) << "a file, not a folder\n"; }
        PortsDialog dialog(
            nullptr, [] { return std::vector<ports::SerialPort>{}; },
            dir.filePath("kordel/ports.conf").toStdString(), NoCables);
        dialog.show();
        QString shown;
        QTimer::singleShot(50, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        dialog.buttons->button(QDialogButtonBox::Save)->click();
        QVERIFY2(shown.startsWith("The ports could not be saved: "), qPrintable(shown));
        QVERIFY(dialog.isVisible());
    }

    void aVariableThatComesFirstIsNamed() {
        qputenv("KORDEL_COM1", "/tmp/meter");
        PortsDialog dialog(
            nullptr, [] { return std::vector<ports::SerialPort>{}; }, "/x/ports.conf", NoCables);
        qunsetenv("KORDEL_COM1");
        QVERIFY2(dialog.note->text().contains("KORDEL_COM1=/tmp/meter is set"),
                 qPrintable(dialog.note->text()));
    }

    // A cable is listed after the serial ports, with the COM port mapped to it, and offered
    // for COM1 and COM2 by its name HIDn, which Save writes as the port's line.
    void aUsbHidCableIsListedAndChosenForAComPort() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString conf = dir.filePath("kordel/ports.conf");
        QVERIFY(QDir(dir.path()).mkpath("kordel"));
        { std::ofstream(conf.toStdString()) << "COM1=/dev/ttyUSB0\n"; }
        bool pluggedIn = false;
        auto list = [] {
            return std::vector<ports::SerialPort>{Port("/dev/ttyUSB0", kFtdi, "FTDI",
                                                       "FT232R USB UART", "0403:6001", "A1234567",
                                                       "ftdi_sio")};
        };
        auto cables = [&] {
            std::vector<ports::HidCableEntry> found;
            if (pluggedIn)
                found.push_back({"/dev/hidraw3", "WCH USB HID (1a86:e008)", "WCH CH9325"});
            return found;
        };
        // The mappings the list shows come from this folder's ports.conf alone.
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        qputenv("KORDEL_COM2", "hid1");
        PortsDialog dialog(nullptr, list, conf.toStdString(), cables);
        QCOMPARE(dialog.portList->topLevelItemCount(), 1);
        QCOMPARE(dialog.comChoice[0]->findData("HID1"), -1);

        pluggedIn = true;
        QTest::mouseClick(dialog.refreshButton, Qt::LeftButton);
        qunsetenv("KORDEL_COM2");
        QCOMPARE(dialog.portList->topLevelItemCount(), 2);
        const QTreeWidgetItem* cable = dialog.portList->topLevelItem(1);
        QCOMPARE((QStringList{cable->text(0), cable->text(1), cable->text(2), cable->text(5)}),
                 (QStringList{"COM2", "HID1  /dev/hidraw3",
                              "WCH USB HID (1a86:e008), USB HID cable (WCH CH9325)", "hid"}));
        QVERIFY(Choose(dialog.comChoice[0], "HID1"));
        QVERIFY2(dialog.comChoice[0]->currentText().contains("/dev/hidraw3"),
                 qPrintable(dialog.comChoice[0]->currentText()));
        QVERIFY(dialog.Save());
        QCOMPARE(ReadFile(conf), std::string("COM1=HID1\n"));

        // Opened again, the cable is COM1's choice; with the cable away it stays offered.
        PortsDialog again(nullptr, list, conf.toStdString(), cables);
        QCOMPARE(again.Choice(0), std::string("HID1"));
        pluggedIn = false;
        again.Refresh();
        QCOMPARE(again.Choice(0), std::string("HID1"));
        QVERIFY(again.comChoice[0]->currentText().contains("not found now"));
        if (config.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", config);
    }

    // A line of ports.conf that cannot be read is named with the mapping, once.
    void aLineThatCannotBeReadIsNamed() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string conf = dir.filePath("ports.conf").toStdString();
        { std::ofstream(conf) << "COM1=/dev/ttyUSB0\nCOM2 /dev/ttyACM0\n"; }
        PortsDialog dialog(
            nullptr, [] { return std::vector<ports::SerialPort>{}; }, conf, NoCables);
        const QString expected = QString::fromStdString(
            conf + ", line 2 cannot be read (not COMn=/path): 'COM2 /dev/ttyACM0'.");
        QVERIFY2(dialog.note->text().count(expected) == 1, qPrintable(dialog.note->text()));
        dialog.refreshButton->click();
        QVERIFY2(dialog.note->text().count(expected) == 1, qPrintable(dialog.note->text()));
    }

    void theOptionsMenuOpensOneDialog() {
        frmTessaro window;
        window.mnuPorts->trigger();
        auto* first = window.findChild<PortsDialog*>();
        QVERIFY(first != nullptr);
        QVERIFY(first->isVisible());
        window.mnuPorts->trigger();
        QCOMPARE(window.findChildren<PortsDialog*>().size(), 1);
        first->reject();
    }
};

QTEST_MAIN(PortsDialogTest)
#include "PortsDialogTest.moc"
