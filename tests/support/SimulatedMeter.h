// Starts tessaro-sim for a window test and maps COM1 to it.
#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

namespace tessaro::testing {

// Starts `program` (tessaro-sim) with --link `link` and `arguments`, waits up to five seconds
// for the link to appear and points KORDEL_COM1 at it. Returns false with a reason otherwise.
inline bool StartSimulatedMeter(QProcess& sim, const QString& program, const QString& link,
                                const QStringList& arguments, QString& error) {
    sim.start(program, QStringList{"--link", link} + arguments);
    if (!sim.waitForStarted(5000)) {
        error = sim.errorString();
        return false;
    }
    for (int i = 0; i < 100 && !QFileInfo::exists(link); ++i)
        QTest::qWait(50);
    if (!QFileInfo::exists(link)) {
        error = "tessaro-sim made no link";
        return false;
    }
    qputenv("KORDEL_COM1", link.toLocal8Bit());
    return true;
}

}  // namespace tessaro::testing
