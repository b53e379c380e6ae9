// What the window shows of the meter beyond its designed controls, offscreen: the big display
// drawn from cached glyphs as a label draws it, the live graph opened from the menu and fed by
// the live loop (time since CONNECT, a series' own samples) and its saved image, and the status
// bar's device and frame counts beside its messages.
#include <QApplication>
#include <QChart>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QValueAxis>
#include <QtTest>
#include <functional>

#include "gui/GlyphCacheLabel.h"
#include "gui/TessaroApp.h"
#include "gui/graph/GraphView.h"
#include "gui/graph/GraphWindow.h"
#include "gui/graph/TraceItem.h"
#include "reader/protocols/Registry.h"
#include "tests/form/LoggerWorld.h"

namespace tessaro {

namespace {

// The box of the pixels that differ from the background colour, and how many they are.
struct Ink {
    QRect box;
    int pixels = 0;
};
Ink InkOf(const QImage& image, QColor background) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) >
                60) {
                ink.box |= QRect(x, y, 1, 1);
                ++ink.pixels;
            }
        }
    }
    return ink;
}

void StyleAsTheDisplay(QLabel& label) {
    QFont big("Arial", 72, QFont::Bold);
    big.setStyleHint(QFont::SansSerif);
    label.setFont(big);
    label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label.setAutoFillBackground(true);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, QColor(0, 255, 0));
    palette.setColor(QPalette::Window, QColor(64, 0, 64));
    label.setPalette(palette);
    label.resize(457, 105);
}

QString AxisTitle(GraphWindow& g, Qt::Orientation o) {
    return g.ChartView()->chart()->axes(o).at(0)->titleText();
}

// Calls `check` from the live loop's pumps every few milliseconds until it returns true.
struct Watch {
    QTimer timer;
    explicit Watch(std::function<bool()> check) {
        QObject::connect(&timer, &QTimer::timeout, [this, check] {
            if (check())
                timer.stop();
        });
        timer.start(5);
    }
};

}  // namespace

class LiveViewsTest : public QObject {
    Q_OBJECT
  private slots:
    void theBigDisplayDrawsItsTextWhereALabelDoes() {
        for (const char* text : {"-3.541", "0", "1.234E-09", "-.001234", "9999"}) {
            QLabel plain(text);
            GlyphCacheLabel cached(text);
            StyleAsTheDisplay(plain);
            StyleAsTheDisplay(cached);
            const QColor background(64, 0, 64);
            const Ink want = InkOf(plain.grab().toImage(), background);
            const Ink got = InkOf(cached.grab().toImage(), background);
            QVERIFY2(want.pixels > 100, text);
            const QRect w = want.box, g = got.box;
            QVERIFY2(std::abs(w.left() - g.left()) <= 2 && std::abs(w.right() - g.right()) <= 2 &&
                         std::abs(w.top() - g.top()) <= 2 && std::abs(w.bottom() - g.bottom()) <= 2,
                     qPrintable(QString("%1: label ink %2,%3 %4x%5, cached %6,%7 %8x%9")
                                    .arg(text)
                                    .arg(w.x())
                                    .arg(w.y())
                                    .arg(w.width())
                                    .arg(w.height())
                                    .arg(g.x())
                                    .arg(g.y())
                                    .arg(g.width())
                                    .arg(g.height())));
            QVERIFY2(std::abs(want.pixels - got.pixels) <= want.pixels / 20, text);
        }
    }

    void theGraphOpensFromTheMenuAndPlotsTheLiveLoop() {
        testing::FakeKordel kordel;
        testing::FakeMeter meter(kordel);
        meter.frameOf = [](int n) { return n % 2; };  // 9.97 V DC and -3.541 V DC by turns
        TessaroApp app(kordel, nullptr);
        app.Start();
        GraphWindow& graph = app.live.Graph();
        QVERIFY(!graph.isVisible());
        app.window.mnuGraph->trigger();
        QVERIFY(graph.isVisible());

        Watch enough([&] {
            if (graph.Points().size() < 50)
                return false;
            app.window.cmdDisconnect->click();
            return true;
        });
        app.window.cmdConnect->click();  // returns when DISCONNECT has ended the loop

        const plot::PointStore& points = graph.Points();
        QVERIFY(points.size() >= 50);
        QCOMPARE(graph.GetTimeBase(), GraphWindow::TimeBase::SinceConnect);
        for (std::size_t i = 0; i < points.size(); ++i) {
            QVERIFY(points[i].y == 9.97 || points[i].y == -3.541);
            QVERIFY(points[i].t >= (i == 0 ? 0 : points[i - 1].t));
        }
        QVERIFY(points.back().t < 60);
        QCOMPARE(AxisTitle(graph, Qt::Vertical), QString("V (volt)"));
        QCOMPARE(AxisTitle(graph, Qt::Horizontal), QString("t/s since CONNECT"));

        QTemporaryDir dir;
        const QString png = dir.filePath("graph.png");
        QString error;
        QVERIFY2(graph.SaveImage(png, &error), qPrintable(error));
        const QImage image(png);
        QCOMPARE(image.size(),
                 graph.ChartView()->viewport()->size() * graph.ChartView()->devicePixelRatioF());
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                coloured += image.pixelColor(x, y).hsvSaturation() > 80 ? 1 : 0;
        QVERIFY2(coloured > 100, "the trace is drawn");
    }

    void aSeriesIsPlottedAgainstItsOwnTimeWithItsSamplesMarked() {
        testing::FakeKordel kordel;
        testing::FakeMeter meter(kordel);
        meter.frameOf = [](int n) { return n % 2; };
        TessaroApp app(kordel, nullptr);
        app.Start();
        GraphWindow& graph = app.live.Graph();
        app.window.mnuGraph->trigger();
        // The series' closing question: DISCONNECT, then No, so no live pass follows.
        Watch answer([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return false;
            app.window.cmdDisconnect->click();
            box->button(QMessageBox::No)->click();
            return true;
        });
        app.window.txtInterval->setText("0");  // a sample per frame
        app.window.txttmax->setText("18");     // round(18 / 3) = 6 samples
        app.window.cmdStart->click();
        app.window.cmdConnect->click();

        QCOMPARE(graph.GetTimeBase(), GraphWindow::TimeBase::Series);
        QCOMPARE(AxisTitle(graph, Qt::Horizontal), QString("t/s of the series"));
        const plot::PointStore& points = graph.Points();
        QCOMPARE(points.size(), std::size_t{6});
        // The samples as logged: time stamp, TAB, value.
        const QStringList lines =
            QString::fromStdString(app.form.LoggedData).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 6);
        for (int i = 0; i < 6; ++i) {
            const QStringList fields = lines[i].split('\t');
            QCOMPARE(static_cast<float>(points[static_cast<std::size_t>(i)].t),
                     fields[0].trimmed().toFloat());
            QCOMPARE(points[static_cast<std::size_t>(i)].y, fields[1].trimmed().toDouble());
        }
        graph.RefreshNow();
        QVERIFY(graph.Trace()->Marks());

        // The next CONNECT plots against the time since CONNECT again.
        Watch again([&] {
            if (graph.Points().size() < 3)
                return false;
            app.window.cmdDisconnect->click();
            return true;
        });
        app.window.cmdConnect->click();
        QCOMPARE(graph.GetTimeBase(), GraphWindow::TimeBase::SinceConnect);
    }

    // Another meter than today's: the status bar counts its frames, the graph takes its unit,
    // leaves its overload out, and the label under the display is its reading's.
    void theStatusBarAndTheGraphFollowAnotherMeter() {
        using protocols::MakeReading;
        using protocols::ReadingState;
        using protocols::Unit;
        auto fs9922 = protocols::MakeProtocol("fs9922");
        const auto warm = fs9922->Encode(
            MakeReading(ReadingState::Value, "0025", Unit::Celsius, protocols::Prefix::None, {}));
        const auto open = fs9922->Encode(
            MakeReading(ReadingState::Overload, "OL", Unit::Celsius, protocols::Prefix::None, {}));
        testing::FakeKordel kordel;
        kordel.Feed({-1});  // a quiet line before the first frame
        kordel.FeedRange(warm);
        kordel.FeedRange(open);
        kordel.FeedRange(std::vector<std::uint8_t>(warm.begin(), warm.begin() + 5));  // cut off
        kordel.FeedRange(warm);  // lost while out of step: up to its end the line is resynced
        kordel.FeedRange(warm);
        TessaroApp app(kordel, nullptr);
        app.Start();
        QVERIFY(app.form.SetMeter("fs9922"));
        GraphWindow& graph = app.live.Graph();
        StatusFields& status = app.live.Status();
        QString label;
        Watch done([&] {
            if (app.form.reader.GoodFrames < 3)
                return false;
            label = app.window.lblUnit->text();
            app.window.cmdDisconnect->click();
            return true;
        });
        app.window.cmdConnect->click();

        QCOMPARE(app.form.reader.GoodFrames, 3);
        QCOMPARE(app.form.reader.BadFrames, 1);
        QTRY_COMPARE(status.FramesText(), QString("Frames: 3"));
        QCOMPARE(status.BadFramesText(), QString("Bad frames: 1"));
        QCOMPARE(label, QString::fromUtf8("\u00B0C"));
        const plot::PointStore& points = graph.Points();
        QCOMPARE(points.size(), std::size_t{2});  // the overload is no value
        QCOMPARE(points[0].y, 25.0);
        QCOMPARE(points[1].y, 25.0);
        QCOMPARE(AxisTitle(graph, Qt::Vertical), QString::fromUtf8("\u00B0C (degree Celsius)"));
    }

    void theStatusBarShowsTheDeviceAndTheFrameCountsBesideItsMessages() {
        qputenv("KORDEL_COM1", "/dev/ttyUSB0");
        qputenv("KORDEL_COM2", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1234567-if00-port0");
        testing::FakeKordel kordel;
        // Two whole frames, one cut short by a new frame start, then one more whole frame.
        const std::vector<int> frame = frames::MeterFrame("PF-12").values;
        kordel.FeedRange(frame);
        kordel.FeedRange(frame);
        kordel.FeedRange(std::vector<int>(frame.begin(), frame.begin() + 5));
        kordel.FeedRange(frame);
        TessaroApp app(kordel, nullptr);
        app.Start();
        StatusFields& status = app.live.Status();
        QCOMPARE(status.DeviceText(), QString::fromUtf8("COM1 → /dev/ttyUSB0"));
        QCOMPARE(status.DeviceShown(), QString::fromUtf8("COM1 → ttyUSB0"));
        app.window.optComport[1]->click();
        QCOMPARE(status.DeviceText(),
                 QString::fromUtf8(
                     "COM2 → /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1234567-if00-port0"));
        // A link by the device it names, short; its whole path in the tool tip.
        QTemporaryDir dir;
        const QString link = dir.filePath("usb-FTDI_FT232R_USB_UART_A1234567-if00-port0");
        QVERIFY(QFile::link("/dev/null", link));
        qputenv("KORDEL_COM2", link.toUtf8());
        app.window.optComport[0]->click();
        app.window.optComport[1]->click();
        QCOMPARE(status.DeviceShown(), QString::fromUtf8("COM2 → null"));
        QVERIFY(
            app.window.statusBar()->findChild<QLabel*>("statusDevice")->toolTip().contains(link));
        app.window.optComport[0]->click();

        Watch done([&] {
            if (app.form.reader.GoodFrames < 3)
                return false;
            app.window.cmdDisconnect->click();
            return true;
        });
        app.window.cmdConnect->click();
        QCOMPARE(app.form.reader.GoodFrames, 3);
        QCOMPARE(app.form.reader.BadFrames, 1);
        QTRY_COMPARE(status.FramesText(), QString("Frames: 3"));
        QCOMPARE(status.BadFramesText(), QString("Bad frames: 1"));
        QCOMPARE(status.DeviceText(), QString::fromUtf8("COM1 → /dev/ttyUSB0"));

        // A message takes the rest of the bar and leaves the fields in view.
        app.view.ShowStatus(
            "Series journal: /home/user/.local/share/tessaro/series/"
            "2026-12-26_14-03-12.csv",
            "/home/user/.local/share/tessaro/series");
        QStatusBar* bar = app.window.statusBar();
        auto* message = bar->findChild<QLabel*>("statusMessage");
        QVERIFY(message != nullptr);
        QTRY_VERIFY(message->isVisible());
        for (const char* name : {"statusDevice", "statusFrames", "statusBadFrames"}) {
            auto* field = bar->findChild<QLabel*>(name);
            QVERIFY2(field != nullptr && field->isVisible(), name);
            QVERIFY2(!field->geometry().intersects(message->geometry()), name);
            QVERIFY2(bar->rect().contains(field->geometry()), name);
        }
        QVERIFY(message->fontMetrics().horizontalAdvance(message->text()) <= message->width());
        // A path too long for the room is shortened from the left, so that the words and the
        // end of the file's name stay; with some room the name is whole, and a wide window
        // shows the whole message.
        const QString full =
            "Series journal: /home/user/.local/share/tessaro/series/2026-12-26_14-03-12.csv";
        QCOMPARE(message->toolTip(), full);
        for (const int width : {app.window.minimumWidth(), 900, 1800}) {
            app.window.resize(width, app.window.height());
            QTRY_COMPARE(app.window.width(), width);
            QCoreApplication::processEvents();
            const QString shown = message->text();
            QVERIFY2(shown.startsWith("Series journal: "), qPrintable(shown));
            QVERIFY2(shown.endsWith(width > app.window.minimumWidth() ? "/2026-12-26_14-03-12.csv"
                                                                      : "-03-12.csv"),
                     qPrintable(shown));
            QVERIFY(message->fontMetrics().horizontalAdvance(shown) <= message->width());
            if (width > 1000)
                QCOMPARE(shown, full);
            else if (width == app.window.minimumWidth())
                QVERIFY2(shown.contains(QString::fromUtf8("…")), qPrintable(shown));
        }
        qunsetenv("KORDEL_COM1");
        qunsetenv("KORDEL_COM2");
    }
};

}  // namespace tessaro

QTEST_MAIN(tessaro::LiveViewsTest)
#include "LiveViewsTest.moc"
