// The program's log file, run as a separate process against the virtual
// gimbal: under the state folder by default, earlier files moved one place
// down at each start (three kept), and it holds what a support person asks
// for: the device tried and opened, the connection, the gimbal's model and
// firmware, and the reason a device would not open.

#include "app/LogFile.h"
#include "sim/GimbalSimulator.h"
#include "sim/PseudoTerminal.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QSerialPort>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Tests the log from outside: one test calls the rotation directly on prepared files, the others
// start the built program, poll its log file until an expected text appears, then end it with
// SIGTERM and expect a normal exit. The two helpers read and write whole files, so the log on disk
// is what links the program to the checks. Pseudo terminals stand in for serial devices, and a
// port opened by the test itself plays the busy one.
const QString kProgram = QStringLiteral(OSTRA_BINARY_DIR "/OstraDesktop");

// Gives an empty string when the file cannot be opened, so the polling checks can call it before
// the program has created its log.
QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Replaces any earlier content but does not create folders, so the parent folder must exist.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
}

} // namespace

class LogFileTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(QFile::exists(kProgram)); }

    void rotationKeepsThreeEarlierFiles()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath("x.log");
        writeFile(log, "run 4\n");
        writeFile(log + ".1", "run 3\n");
        writeFile(log + ".2", "run 2\n");
        writeFile(log + ".3", "run 1\n");
        // With three kept, run 4 moves to .1, run 3 to .2 and run 2 to .3, while run 1 drops out.
        // The log's own name is left free for the new run.
        LogFile::rotate(log, 3);
        QVERIFY(!QFile::exists(log));
        QCOMPARE(readAll(log + ".1"), QStringLiteral("run 4\n"));
        QCOMPARE(readAll(log + ".2"), QStringLiteral("run 3\n"));
        QCOMPARE(readAll(log + ".3"), QStringLiteral("run 2\n"));
        QVERIFY(!QFile::exists(log + ".4"));
        // Nothing there yet: nothing to move.
        QTemporaryDir empty;
        // A missing log must not leave empty numbered files behind.
        LogFile::rotate(empty.filePath("y.log"), 3);
        QCOMPARE(QDir(empty.path()).entryList(QDir::Files), QStringList());
    }

    void defaultFileUnderTheStateFolderHoldsTheRun()
    {
        QTemporaryDir state;
        const QString log = state.path() + "/Korvel/Ostra-Desktop/ostra-desktop.log";
        QDir().mkpath(QFileInfo(log).absolutePath());
        // This earlier log must be there before the program starts, since its move to .1 is
        // checked at the end.
        writeFile(log, "the run before\n");

        GimbalSimulator sim;
        SimConfig config;
        config.serial = true;
        QString error;
        QVERIFY2(sim.start(config, &error), qPrintable(error));
        // A second device, held by another program, to be reported.
        PseudoTerminal held;
        QSerialPort holder;
        holder.setPortName(held.slavePath());
        QVERIFY(holder.open(QIODevice::ReadWrite));
        {
            // The inner block ends the life of the settings object, which writes the value to disk
            // before the program is started.
            QSettings store(QStringLiteral("Korvel"), QStringLiteral("Ostra"));
            store.setValue(QStringLiteral("SerialPort/ExtraPorts"), QStringList{held.slavePath()});
        }

        // If a check fails and returns early, the destructor of QProcess kills the program, so it
        // does not outlive the test.
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the state folder at the temporary one, so the program writes its default log
        // there and not in the user's own folder.
        env.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(kProgram, {QStringLiteral("--port"), sim.serialPath()});
        QVERIFY(program.waitForStarted(TestEnv::kSettleMs));
        // The model line is the last thing the test needs from the gimbal, so the program is ended
        // only once it is in the file.
        QTRY_VERIFY_WITH_TIMEOUT(readAll(log).contains(QLatin1String("gimbal model")), TestEnv::kSettleMs * 3);
        ::kill(pid_t(program.processId()), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, TestEnv::kSettleMs);
        // An exit code of 0 after SIGTERM is expected because the program should shut down in an
        // orderly way.
        QCOMPARE(program.exitCode(), 0);
        const QString device = TestEnv::portNameOf(sim.serialPath());
        sim.stop();

        const QString text = readAll(log);
        QCOMPARE(readAll(log + ".1"), QStringLiteral("the run before\n"));
        for (const QString &expected :
             {QStringLiteral("info Ostra-Desktop 1.4.9.6 started"), QStringLiteral("info serial: searching ") + device,
              QStringLiteral("info serial: gimbal answered on ") + device + QStringLiteral(" at 115200 baud"),
              QStringLiteral("info gimbal connected, MAVLink 2"), QStringLiteral("info gimbal model ")})
            QVERIFY2(text.contains(expected), qPrintable(QStringLiteral("'%1' not in:\n%2").arg(expected, text)));
        // The numbers vary with the simulated gimbal, so only their form is checked: a numeric
        // model, a serial code without spaces and a firmware version in three parts, such as
        // 1.2.3.
        QVERIFY2(QRegularExpression(QStringLiteral("gimbal model \\d+ serial code \\S+ firmware \\d+\\.\\d+\\.\\d+"))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        // Every line carries its time.
        for (const QString &line : text.split('\n', Qt::SkipEmptyParts))
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}"))
                         .match(line)
                         .hasMatch(),
                     qPrintable(line));
        // The log is the user's own.
        QCOMPARE(QFileInfo(log).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
    }

    void reasonADeviceWouldNotOpenIsLogged()
    {
        PseudoTerminal held;
        QSerialPort holder;
        holder.setPortName(held.slavePath());
        // The port stays open in this process for the whole test, so the program finds it busy
        // when it tries the same path.
        QVERIFY(holder.open(QIODevice::ReadWrite));
        QTemporaryDir dir;
        const QString log = dir.filePath("given.log");
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(kProgram, {QStringLiteral("--port"), held.slavePath(), QStringLiteral("--log"), log});
        QVERIFY(program.waitForStarted(TestEnv::kSettleMs));
        // The message names the device twice, first by its port name and then by its full path.
        const QString expected = QStringLiteral("warning serial: could not open %1 - %2 is busy")
                                     .arg(TestEnv::portNameOf(held.slavePath()), held.slavePath());
        QTRY_VERIFY_WITH_TIMEOUT(readAll(log).contains(expected), TestEnv::kSettleMs * 2);
        ::kill(pid_t(program.processId()), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, TestEnv::kSettleMs);
        QCOMPARE(program.exitCode(), 0);
    }
};

// No window is made in this process, so a core application is enough and the test itself needs no
// display.
QTEST_GUILESS_MAIN(LogFileTest)
#include "tst_logfile.moc"
