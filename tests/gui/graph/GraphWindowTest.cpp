// The graph window on the offscreen platform: fed readings, it draws only the decimated points
// of what is in view, redraws from its timer and not per reading, follows, zooms and pans with
// the mouse, and saves its chart as PNG and SVG.
#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QWheelEvent>
#include <QXmlStreamReader>
#include <QtTest>
#include <cmath>

#include "gui/graph/GraphView.h"
#include "gui/graph/GraphWindow.h"
#include "gui/graph/TraceItem.h"
#include "plot/RangeStats.h"
#include "reader/NumFormat.h"

using namespace tessaro;

namespace {

// A slow sine with a step in the middle, ten readings a second.
void Feed(GraphWindow& g, int count, double from = 0) {
    for (int i = 0; i < count; ++i) {
        const double t = from + i * 0.1;
        QVERIFY(g.AddReading(t, std::sin(t / 30) + (t > from + count * 0.05 ? 2 : 0)));
    }
}

QLineSeries* Series(GraphWindow& g) {
    return qobject_cast<QLineSeries*>(g.ChartView()->chart()->series().at(0));
}

QString AxisTitle(GraphWindow& g, Qt::Orientation o) {
    return g.ChartView()->chart()->axes(o).at(0)->titleText();
}

void Wheel(GraphWindow& g, QPointF at, int notches, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* viewport = g.ChartView()->viewport();
    QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  m, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &e);
}

// Pixels of a clear colour: the trace is the only thing drawn in colour, the rest of the chart
// is white and greys.
int ColouredPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).hsvSaturation() > 80 ? 1 : 0;
    }
    return n;
}

// Pixels of exactly this colour.
int PixelsOf(const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    }
    return n;
}

}  // namespace

class GraphWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // 864,000 readings (24 h at 10 a second): the chart gets about four points a pixel column
    // of what is in view, drawn where the axes say, and the statistics are those of the view.
    void drawsTheDecimatedViewOfADay() {
        GraphWindow g;
        g.SetUnit("V (volt)");
        Feed(g, 864'000);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.RefreshNow();
        QChart* chart = g.ChartView()->chart();
        const int width = static_cast<int>(chart->plotArea().width());
        QVERIFY(width > 100);
        QVERIFY(g.PlottedPoints() > width);
        QVERIFY(g.PlottedPoints() <= 4 * width + 2);
        QCOMPARE(g.Trace()->Points().size(), g.PlottedPoints());
        const double last = g.Points().back().t;
        QCOMPARE(g.ShownTime().lo, 0.0);
        QVERIFY(g.ShownTime().hi >= last && g.ShownTime().hi <= last * 1.05);
        const plot::RangeStats all = plot::Stats(g.Points(), 0, last);
        QCOMPARE(g.ShownStats().count, std::size_t{864'000});
        QCOMPARE(g.ShownStats().max, all.max);
        QVERIFY(g.ShownValue().lo < all.min && g.ShownValue().hi > all.max);  // autoscaled
        QVERIFY(!g.Trace()->Marks());  // too dense to mark every sample
        QVERIFY(g.StatsText().contains("864000 readings"));
        // Four significant digits at most, as the display writes a number.
        QVERIFY2(
            g.StatsText().contains(QRegularExpression(R"(max -?\.?\d\.?\d?\d?\d?(E[+-]\d+)? V )")),
            qPrintable(g.StatsText()));
        QCOMPARE(AxisTitle(g, Qt::Vertical), QString("V (volt)"));
        // The trace lines up with the axes: the last point sits where the chart maps it.
        const QPointF drawn = g.Trace()->Points().last();
        const QPointF mapped = chart->mapToPosition(QPointF(last, g.Points().back().y), Series(g));
        QVERIFY2(QLineF(drawn, mapped).length() < 0.5, qPrintable(QString("%1,%2 vs %3,%4")
                                                                      .arg(drawn.x())
                                                                      .arg(drawn.y())
                                                                      .arg(mapped.x())
                                                                      .arg(mapped.y())));

        g.SetFollow(true);
        g.SetFollowSeconds(20);
        g.RefreshNow();
        QVERIFY(g.ShownTime().hi >= last);
        QVERIFY(g.ShownTime().lo <= last - 20);
        QVERIFY(g.ShownTime().width() <= 20 * 1.1);
        const plot::RangeStats inView = plot::Stats(g.Points(), g.ShownTime().lo, last);
        QCOMPARE(g.ShownStats().count, inView.count);
        QCOMPARE(g.ShownStats().mean, inView.mean);
        QVERIFY(g.Trace()->Marks());  // some 200 samples have room for their marks
        QCOMPARE(g.PlottedPoints(), static_cast<int>(inView.count) + 1);  // and one to the edge
    }

    // Readings only arm the timer: a burst of them is drawn once, after the caller's event
    // pump has run; a hidden window draws nothing.
    void redrawsFromItsTimerNotPerReading() {
        GraphWindow g;
        Feed(g, 500);
        QCOMPARE(g.Refreshes(), 0LL);  // hidden
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QTRY_VERIFY(g.Refreshes() > 0);
        QTest::qWait(250);
        const long long before = g.Refreshes();
        Feed(g, 1000, 50);
        QCOMPARE(g.Refreshes(), before);
        QTRY_VERIFY(g.Refreshes() > before);
        QTest::qWait(250);
        // Once for the burst, perhaps once more for wider axis labels.
        QVERIFY(g.Refreshes() <= before + 2);
        QVERIFY(g.ShownTime().hi >= g.Points().back().t);

        QVERIFY(!g.AddReading(NAN, 1));
        QVERIFY(!g.AddReading(200, INFINITY));
        QVERIFY(!g.AddReading(1, 1));  // earlier than the last reading
        QCOMPARE(g.Points().size(), std::size_t{1500});
    }

    void timeBaseClearsAndNamesTheAxis() {
        GraphWindow g;
        Feed(g, 10);
        QCOMPARE(AxisTitle(g, Qt::Horizontal), QString("t/s since CONNECT"));
        QCOMPARE(AxisTitle(g, Qt::Vertical), QString("value"));
        g.SetTimeBase(GraphWindow::TimeBase::Series);
        QCOMPARE(g.GetTimeBase(), GraphWindow::TimeBase::Series);
        QCOMPARE(AxisTitle(g, Qt::Horizontal), QString("t/s of the series"));
        QVERIFY(g.Points().empty());
        QVERIFY(g.AddReading(0, 1));  // the new base starts again at 0
        g.RefreshNow();
        QCOMPARE(g.StatsText(), QString("In view: 1 readings    min 1    max 1    mean 1"));
        // Four significant digits, as the display shows a number.
        g.SetUnit("V (volt)");
        QVERIFY(g.AddReading(1, 2.120841));
        QVERIFY(g.AddReading(2, 3.2408));
        QVERIFY(g.AddReading(3, -0.00012346));
        g.RefreshNow();
        QCOMPARE(g.StatsText(), QString("In view: 4 readings    min -.0001235 V    max 3.241 V    "
                                        "mean 1.59 V"));
        g.Clear();
        g.RefreshNow();
        QCOMPARE(g.StatsText(), QString("In view: no readings"));
    }

    // The wheel zooms time about the pointer, Ctrl+wheel the values; a drag pans; in follow
    // mode the wheel changes N; a double-click returns to the automatic view.
    void zoomsAndPansWithTheMouse() {
        GraphWindow g;
        Feed(g, 1000);  // 0 .. 99.9 s
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.RefreshNow();
        QChart* chart = g.ChartView()->chart();
        const QRectF area = chart->plotArea();
        const QPointF middle = g.ChartView()->mapFromScene(chart->mapToScene(area.center()));
        const double anchor = chart->mapToValue(area.center(), Series(g)).x();
        const plot::Span whole = g.ShownTime();
        QVERIFY(whole.hi > 99.9);  // the whole run, its right edge moved on a page

        Wheel(g, middle, 2);
        g.RefreshNow();
        const plot::Span zoomed = g.ShownTime();
        QVERIFY(std::abs(zoomed.width() - whole.width() * 0.64) < 1e-6);
        QVERIFY(std::abs((anchor - zoomed.lo) / zoomed.width() - 0.5) < 0.01);
        QCOMPARE(g.ShownStats().count, plot::Stats(g.Points(), zoomed.lo, zoomed.hi).count);

        // A manual view stays where it is while readings come.
        Feed(g, 10, 100);
        g.RefreshNow();
        QCOMPARE(g.ShownTime(), zoomed);

        QTest::mousePress(g.ChartView()->viewport(), Qt::LeftButton, {}, middle.toPoint());
        QTest::mouseMove(g.ChartView()->viewport(),
                         (middle + QPointF(area.width() / 4, 0)).toPoint());
        QTest::mouseRelease(g.ChartView()->viewport(), Qt::LeftButton, {},
                            (middle + QPointF(area.width() / 4, 0)).toPoint());
        g.RefreshNow();
        QVERIFY(std::abs(g.ShownTime().lo - (zoomed.lo - zoomed.width() / 4)) <
                0.01 * zoomed.width());
        QCOMPARE(g.ShownTime().width(), zoomed.width());

        const plot::Span value = g.ShownValue();
        Wheel(g, middle, -1, Qt::ControlModifier);
        g.RefreshNow();
        QVERIFY(std::abs(g.ShownValue().width() - value.width() / 0.8) < 1e-9 * value.width());

        QTest::mouseDClick(g.ChartView()->viewport(), Qt::LeftButton, {}, middle.toPoint());
        g.RefreshNow();
        QCOMPARE(g.ShownTime().lo, 0.0);
        QVERIFY(g.ShownTime().hi >= g.Points().back().t);
        const plot::RangeStats all = plot::Stats(g.Points(), 0, g.Points().back().t);
        QVERIFY(g.ShownValue().lo < all.min && g.ShownValue().hi > all.max);
        QVERIFY(g.ShownValue().width() < 2 * (all.max - all.min));  // autoscaled again

        g.SetFollow(true);
        Wheel(g, middle, 1);
        QCOMPARE(g.FollowSeconds(), 60 * 0.8);
        QVERIFY(g.Following());
        auto* box = g.findChild<QCheckBox*>("chkFollow");
        QVERIFY(box->isChecked());
        QTest::mousePress(g.ChartView()->viewport(), Qt::LeftButton, {}, middle.toPoint());
        QTest::mouseMove(g.ChartView()->viewport(), (middle + QPointF(20, 0)).toPoint());
        QTest::mouseRelease(g.ChartView()->viewport(), Qt::LeftButton, {},
                            (middle + QPointF(20, 0)).toPoint());
        QVERIFY(!g.Following());  // panning looks back: no longer following
        QVERIFY(!box->isChecked());
        g.ResetView();
        QVERIFY(g.Following());  // back to what was there before the pan
    }

    // PNG at the chart's size, with the line drawn in the series' colour; SVG that parses.
    void savesPngAndSvg() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        GraphWindow g;
        g.SetUnit("V (volt)");
        Feed(g, 3000);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));

        const QString png = dir.filePath("graph.png");
        QString error;
        QVERIFY2(g.SaveImage(png, &error), qPrintable(error));
        QImage image(png);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), g.ChartView()->viewport()->size());
        QVERIFY(ColouredPixels(image) > 500);  // the line
        QVERIFY(PixelsOf(image, Qt::white) > image.width() * image.height() / 4);

        const QString svg = dir.filePath("graph.SVG");
        QVERIFY2(g.SaveImage(svg, &error), qPrintable(error));
        QVERIFY(QSvgRenderer(svg).isValid());
        QFile file(svg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        int paths = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                (xml.name() == u"path" || xml.name() == u"polyline"))
                ++paths;
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(paths > 0);

        // A name it cannot write, and one without a known kind: false and a reason, no file.
        QVERIFY(!g.SaveImage(dir.filePath("missing/graph.png"), &error));
        QVERIFY(error.contains("missing/graph.png"));
        QVERIFY(!g.SaveImage(dir.filePath("graph.jpg"), &error));
        QVERIFY(error.contains(".png or .svg"));
        QVERIFY(!QFile::exists(dir.filePath("graph.jpg")));
    }
};

QTEST_MAIN(GraphWindowTest)
#include "GraphWindowTest.moc"
