// The window program in a process of its own, in a series on tessaro-sim: SIGTERM and SIGHUP
// end it promptly (also with a message box open), completing the journal and saving the
// settings without a question; SIGKILL leaves a journal of whole lines with every sample shown.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "form/SeriesJournal.h"
#include "tests/support/SimulatedMeter.h"

using namespace tessaro;

namespace {

// Reads the process's output until a line starts with `prefix` (at most `ms`); the last
// "sample N" seen is kept in `lastSample`.
bool WaitForLine(QProcess& process, const QString& prefix, int ms, int& lastSample) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (line.startsWith("sample "))
                lastSample = line.mid(7).toInt();
            if (line.startsWith(prefix))
                return true;
        }
        process.waitForReadyRead(100);
        if (process.state() != QProcess::Running && !process.canReadLine())
            return false;
    }
    return false;
}

QStringList JournalLines(const QString& folder, QString& file) {
    const QStringList files = QDir(folder).entryList({"*.csv"}, QDir::Files);
    if (files.size() != 1)
        return {};
    file = QDir(folder).filePath(files[0]);
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(in.readAll());
    if (!text.endsWith("\r\n"))
        return {"<not whole: " + text.right(40) + ">"};
    QStringList lines = text.split("\r\n");
    lines.removeLast();
    return lines;
}

// The window process's environment. Under the address sanitizer its leak check at exit is off:
// Qt's own worker threads (the image conversions of painting) may still be winding down when a
// signal ends the program at once, and what they hold would be reported as a leak of the
// program, with exit status 1. Memory errors still fail it; the window's leaks are checked by
// the window tests that run in one process.
QProcessEnvironment WindowEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString asan = environment.value("ASAN_OPTIONS");
    environment.insert("ASAN_OPTIONS", (asan.isEmpty() ? "" : asan + ":") + "detect_leaks=0");
    return environment;
}

}  // namespace

class EndSignalProcessTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QString error;
        sim_ = std::make_unique<QProcess>();
        QVERIFY2(testing::StartSimulatedMeter(
                     *sim_, TESSARO_SIM, dir_->filePath("meter"),
                     {"--display", "1.234", "--symbols", "V DC", "--period", "100"}, error),
                 qPrintable(error));
    }
    void cleanup() {
        sim_->terminate();
        sim_->waitForFinished(5000);
    }

    void signalsEndTheWindowPromptlyCompletingTheJournalAndSavingTheSettings_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("tmax");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("waitFor");
        QTest::newRow("SIGTERM in a series") << int(SIGTERM) << "1000"
                                             << ""
                                             << "sample 5";
        QTest::newRow("SIGTERM with the About box up") << int(SIGTERM) << "1000"
                                                       << "about"
                                                       << "box Read Tessaro";
        QTest::newRow("SIGHUP with the logger's question up") << int(SIGHUP) << "0.3"
                                                              << ""
                                                              << "box Copy values to clipboard?";
    }
    void signalsEndTheWindowPromptlyCompletingTheJournalAndSavingTheSettings() {
        QFETCH(int, signal);
        QFETCH(QString, tmax);
        QFETCH(QString, extra);
        QFETCH(QString, waitFor);
        QProcess window;
        window.setProcessEnvironment(WindowEnvironment());
        window.start(TESSARO_WINDOW_PROCESS, {dir_->path(), "0.1", tmax, extra});
        QVERIFY(window.waitForStarted(5000));
        int lastSample = 0;
        QVERIFY2(WaitForLine(window, waitFor, 20000, lastSample),
                 qPrintable(QString::fromUtf8(window.readAllStandardError())));

        // It ends by itself, without an answer to anything (the wait only guards against a hang).
        ::kill(static_cast<pid_t>(window.processId()), signal);
        QVERIFY(window.waitForFinished(10000));
        QCOMPARE(window.exitStatus(), QProcess::NormalExit);
        QVERIFY2(window.exitCode() == 0, window.readAllStandardError().constData());
        int after = lastSample;
        WaitForLine(window, "box", 0, after);  // what it printed before it ended
        QVERIFY2(!window.readAllStandardOutput().contains("box Copy data"), "nothing is asked");

        QString file;
        const QStringList lines = JournalLines(dir_->filePath("series"), file);
        QVERIFY2(lines.size() >= 3, qPrintable(lines.join('|')));
        QCOMPARE(lines.first(), QString::fromUtf8(SeriesJournal::kHeader.data()));
        QVERIFY2(lines.last().endsWith(",,,,,complete"), qPrintable(lines.last()));
        QVERIFY(IsCompleteJournal(file.toStdString()));

        QFile ini(dir_->filePath("tessaro.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QString saved = QString::fromUtf8(ini.readAll());
        QVERIFY2(saved.contains("[frmTessaro]") && saved.contains("=" + tmax), qPrintable(saved));
    }

    // A settings file that cannot be read (a folder, a FIFO, a loop of symbolic links of its
    // name): SIGTERM still ends the window at once, in a series and with the close's message
    // about it up; the message goes to standard error, and the file is left as it is.
    void sigtermEndsTheWindowWhenTheSettingsFileCannotBeRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("waitFor");
        for (const char* kind : {"folder", "fifo", "loop"}) {
            QTest::newRow(qPrintable(QString(kind) + " in a series")) << kind << ""
                                                                      << "sample 3";
            QTest::newRow(qPrintable(QString(kind) + " with the close's message up"))
                << kind << "close"
                << "box Could not read INI file";
        }
    }
    void sigtermEndsTheWindowWhenTheSettingsFileCannotBeRead() {
        QFETCH(QString, kind);
        QFETCH(QString, extra);
        QFETCH(QString, waitFor);
        const QString ini = dir_->filePath("tessaro.ini");
        const QByteArray path = ini.toLocal8Bit();
        if (kind == "folder")
            QVERIFY(QDir(dir_->path()).mkdir("tessaro.ini"));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else
            QCOMPARE(::symlink("tessaro.ini", path.constData()), 0);  // a link to itself
        QProcess window;
        window.setProcessEnvironment(WindowEnvironment());
        window.start(TESSARO_WINDOW_PROCESS, {dir_->path(), "0.1", "1000", extra});
        QVERIFY(window.waitForStarted(5000));
        int lastSample = 0;
        QVERIFY2(WaitForLine(window, waitFor, 20000, lastSample),
                 qPrintable(QString::fromUtf8(window.readAllStandardError())));

        ::kill(static_cast<pid_t>(window.processId()), SIGTERM);
        QVERIFY2(window.waitForFinished(10000), "the window did not end");
        const QString errors = QString::fromUtf8(window.readAllStandardError());
        QCOMPARE(window.exitStatus(), QProcess::NormalExit);
        QVERIFY2(window.exitCode() == 0, qPrintable(errors));
        QVERIFY2(errors.contains("tessaro: Could not read INI file " + ini), qPrintable(errors));
        QString file;
        QVERIFY(
            IsCompleteJournal((JournalLines(dir_->filePath("series"), file), file).toStdString()));
        struct stat info {};
        QCOMPARE(::lstat(path.constData(), &info), 0);
        if (kind == "folder")
            QVERIFY(S_ISDIR(info.st_mode));
        else if (kind == "fifo")
            QVERIFY(S_ISFIFO(info.st_mode));
        else
            QVERIFY(S_ISLNK(info.st_mode));
    }

    void sigkillLeavesEverySampleShownInWholeLines() {
        QProcess window;
        window.setProcessEnvironment(WindowEnvironment());
        window.start(TESSARO_WINDOW_PROCESS, {dir_->path(), "0.1", "1000"});
        QVERIFY(window.waitForStarted(5000));
        int lastSample = 0;
        QVERIFY(WaitForLine(window, "sample 30", 30000, lastSample));
        ::kill(static_cast<pid_t>(window.processId()), SIGKILL);
        QVERIFY(window.waitForFinished(5000));
        WaitForLine(window, "<end>", 0, lastSample);

        QString file;
        const QStringList lines = JournalLines(dir_->filePath("series"), file);
        QCOMPARE(lines.value(0), QString::fromUtf8(SeriesJournal::kHeader.data()));
        QVERIFY2(
            lines.size() - 1 >= lastSample,
            qPrintable(QString("%1 lines, sample %2 shown").arg(lines.size()).arg(lastSample)));
        const QRegularExpression sample(
            R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d,[0-9.E+-]+,1\.234,1\.234,V DC,ok$)");
        QString previousTime;
        double previousT = -1;
        for (int i = 1; i < lines.size(); ++i) {
            QVERIFY2(sample.match(lines[i]).hasMatch(), qPrintable(lines[i]));
            const QStringList f = lines[i].split(',');
            QVERIFY(f[0] >= previousTime);
            QVERIFY(f[1].toDouble() > previousT);
            previousTime = f[0];
            previousT = f[1].toDouble();
        }
        QVERIFY(!IsCompleteJournal(file.toStdString()));
    }

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> sim_;
};

QTEST_MAIN(EndSignalProcessTest)
#include "EndSignalProcessTest.moc"
