// The window reads a USB HID cable (a fake one: never the machine's own) as its COM1 when COM1
// is mapped to HID1, as Options > Ports or `tessaro --port HID1` map it: CONNECT shows the
// meter's readings, and the library's serial port is never opened.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <bit>

#include "gui/TessaroApp.h"
#include "ports/HidPort.h"
#include "reader/protocols/Registry.h"
#include "tests/support/FakeHidCables.h"
#include "tests/support/FakeWorld.h"

using namespace tessaro;

class HidWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void connectReadsTheCableThatComOneIsMappedTo() {
        qputenv("KORDEL_COM1", "HID1");
        auto meter = protocols::MakeProtocol("es519xx-19200");
        const auto reading =
            protocols::MakeReading(protocols::ReadingState::Value, "1.2345", protocols::Unit::Volt,
                                   protocols::Prefix::None, {protocols::Annunciator::DC});
        tessaro::testing::FakeHidMachine machine;
        machine.plugged = {{"/dev/hidraw3", "WCH USB HID (1a86:e008)", "WCH CH9325"}};
        // The meter sends on and on; the cable hands a 7-bit character over with its (odd)
        // parity bit.
        std::vector<int> frame{-1};
        for (std::uint8_t b : meter->Encode(reading))
            frame.push_back(std::popcount(unsigned{b}) % 2 == 0 ? (b | 0x80) : b);
        std::size_t next = 0;
        machine.whenEmpty = [&] { return frame[next++ % frame.size()]; };
        tessaro::testing::FakeKordel library;
        ports::CableOrSerialKordel port(library, machine.Cables());
        TessaroApp app(port, nullptr);
        app.form.SetMeter("es519xx-19200");
        app.Start();

        QString shown;
        int polls = 0;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            shown = app.window.lblValue->text();
            if (shown == "1.2345" || ++polls == 500)
                QTimer::singleShot(0, app.window.cmdDisconnect, &QPushButton::click);
        });
        watcher.start(10);
        QTest::mouseClick(app.window.cmdConnect, Qt::LeftButton);  // returns after DISCONNECT
        watcher.stop();
        qunsetenv("KORDEL_COM1");

        QCOMPARE(shown, QString("1.2345"));
        QCOMPARE(machine.opened, (std::vector<std::string>{"/dev/hidraw3@19200"}));
        QVERIFY(library.opened.empty());
    }
};

QTEST_MAIN(HidWindowTest)
#include "HidWindowTest.moc"
