// F5 with 1,000,000 lines on the clipboard: the time from the command to the viewer painted
// with the text (goal: under 0.5 s, during which the window does not answer), and the longest
// of 200 scroll steps of a page each, painted.
//
//   tessaro_viewer_bench [LINES]      (offscreen or under a display server; bench/viewer/run.sh)
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QScrollBar>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gui/ClipboardViewer.h"
#include "gui/TessaroApp.h"
#include "tests/support/FakeWorld.h"

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QApplication qt(argc, argv);
    tessaro::testing::FakeKordel kordel;
    tessaro::TessaroApp app(kordel, nullptr);
    app.Start();
    std::string text;
    for (int i = 1; i <= lines; ++i) {
        char line[64];
        const int n = std::snprintf(line, sizeof line, " %.7g\t %.4f\r\n", i / 10.0,
                                    1.234 + (i % 1000) * 1e-3);
        text.append(line, static_cast<std::size_t>(n));
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    qt.processEvents();

    QElapsedTimer timer;
    timer.start();
    app.window.mnuViewClipboard->trigger();
    tessaro::frmClipboard* viewer = app.view.ClipboardViewer();
    viewer->txtClipboard->viewport()->repaint();
    const double openMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    qt.processEvents();

    QScrollBar* bar = viewer->txtClipboard->verticalScrollBar();
    double worstMs = 0;
    for (int step = 0; step < 200; ++step) {
        timer.restart();
        bar->setValue(bar->value() + bar->pageStep() * 997 % std::max(1, bar->maximum()));
        viewer->txtClipboard->viewport()->repaint();
        worstMs = std::max(worstMs, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("viewer with %d lines: open and painted in %.0f ms; longest scroll step %.1f ms\n",
                viewer->txtClipboard->blockCount() - 1, openMs, worstMs);
    return 0;
}
