// The installed program's command line, run as a separate process: the
// options that print and leave, refused values with their messages, and a
// real start against the virtual gimbal on a pseudo-terminal without a
// chosen Qt Quick backend, stopped with SIGTERM like a logout would; what
// the close must still do is checked where it lands (the gimbal's receive
// log, the session's recording).
#include "app/CommandLine.h"
#include "core/StateFolder.h"
#include "mavlink/MavlinkChannel.h"
#include "mavlink/Messages.h"
#include "mavlink/TlogReader.h"
#include "settings/RecordingSettings.h"
#include "sim/GimbalSimulator.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

const QString kProgram = QStringLiteral(OSTRA_BINARY_DIR "/OstraDesktop");

// A file that is surely no recording: text never holds the 0xFD or 0xFE that
// starts a frame. (The program's own bytes may, by chance, hold one whole
// frame that the reader takes for a recording.)
QString textFile()
{
    const QString path = TestEnv::tempRoot() + QStringLiteral("/notes.txt");
    QFile f(path);
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.write(QByteArray("Notes of a flight, no recording.\n").repeated(2000));
    return path;
}

QProcessEnvironment programEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program must find a renderer on its own.
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    return env;
}

// The streams whose stop the recording at `path` holds, as the tool sent them.
QList<int> stopsRecorded(const QString &path, QString *error)
{
    QList<int> stopped;
    TlogReader log;
    if (!log.open(path)) {
        *error = log.errorString();
        return stopped;
    }
    if (log.trailingBytes() != 0 || log.skippedBytes() != 0)
        *error = QStringLiteral("%1 bytes cut off, %2 skipped").arg(log.trailingBytes()).arg(log.skippedBytes());
    MavlinkChannel channel;
    for (int i = 0; i < log.count(); ++i) {
        const QByteArray frame = log.frame(i);
        channel.parse(reinterpret_cast<const uint8_t *>(frame.constData()), std::size_t(frame.size()),
                      [&](const mavlink_message_t &msg) {
                          if (msg.msgid != mavlink::RequestDataStream::kId)
                              return;
                          const auto request = mavlink::RequestDataStream::unpack(msg);
                          if (request.start_stop == 0)
                              stopped.append(request.req_stream_id);
                      });
    }
    return stopped;
}

} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(kProgram), qPrintable(kProgram));
        TestEnv::setApplicationIdentity();
    }

    void optionsThatLeave_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--udp <host:port>"
                              << "";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "Ostra-Desktop 1.4.9.6\n"
                                 << "";
        QTest::newRow("missing port") << QStringList{"--port", "/dev/no-such-gimbal"} << 2 << ""
                                      << "no serial device at /dev/no-such-gimbal";
        QTest::newRow("udp without port") << QStringList{"--udp", "192.168.4.1"} << 2 << ""
                                          << "is not a Wi-Fi address";
        QTest::newRow("udp with a name") << QStringList{"--udp", "gimbal.local:14550"} << 2 << ""
                                         << "is not a Wi-Fi address";
        QTest::newRow("udp port out of range") << QStringList{"--udp", "10.0.0.2:70000"} << 2 << ""
                                               << "is not a Wi-Fi address";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << ""
                                        << "Unknown option 'frobnicate'";
        QTest::newRow("udp short address") << QStringList{"--udp", "10.1:14550"} << 2 << ""
                                           << "is not a Wi-Fi address";
        QTest::newRow("log without a name") << QStringList{"--log="} << 2 << ""
                                            << "--log needs a file name";
        QTest::newRow("help lists the log") << QStringList{"--help"} << 0 << "--log <file>"
                                            << "";
        QTest::newRow("help-all") << QStringList{"--help-all"} << 0 << "--port <path>"
                                  << "";
        QTest::newRow("help lists the replay") << QStringList{"--help"} << 0 << "--replay <file>"
                                               << "";
        QTest::newRow("replay of a missing file") << QStringList{"--replay", "/no/such.tlog"} << 2 << ""
                                                  << "no readable recording at /no/such.tlog";
        // Before any window: a file, but no recording.
        QTest::newRow("replay of what is no recording") << QStringList{"--replay", textFile()} << 2 << ""
                                                        << "is not a MAVLink telemetry log";
        QTest::newRow("replay and a link") << QStringList{"--replay", kProgram, "--udp", "192.168.4.1:14550"} << 2 << ""
                                           << "leave out --port and --udp";
        // Qt's own options are the application object's, not refused.
        QTest::newRow("qt option first") << QStringList{"-platform", "offscreen", "--version"} << 0
                                         << "Ostra-Desktop 1.4.9.6\n"
                                         << "";
    }
    void optionsThatLeave()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess program;
        program.setProcessEnvironment(programEnvironment());
        program.start(kProgram, arguments);
        QVERIFY(program.waitForFinished(TestEnv::kSettleMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        const QString stdOut = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(program.readAllStandardError());
        if (arguments.last() == QLatin1String("--version"))
            QCOMPARE(stdOut, out);
        else if (!out.isEmpty())
            QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
        if (!err.isEmpty())
            QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
        else
            QVERIFY2(!stdErr.contains(QLatin1String("Ostra-Desktop:")), qPrintable(stdErr));
    }

    void acceptedValues_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("nothing") << QStringList{} << "" << 0;
        QTest::newRow("udp v4") << QStringList{"--udp", "192.168.4.1:14550"} << "192.168.4.1" << 14550;
        QTest::newRow("udp v6") << QStringList{"--udp", "[::1]:9000"} << "::1" << 9000;
        QTest::newRow("log file") << QStringList{"--log", "/tmp/x.log"} << "" << 0;
    }
    void acceptedValues()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, host);
        QFETCH(int, port);
        const CommandLine c = CommandLine::parse(QStringList{"OstraDesktop"} + arguments);
        QVERIFY(c.run);
        QCOMPARE(c.udpHost, host);
        QCOMPARE(int(c.udpPort), port);
        QVERIFY(c.port.isEmpty());
    }

    // A device the system does not list: the pseudo-terminal of the virtual
    // gimbal. The program connects to it, and each closing signal runs the
    // window's close sequence: the telemetry streams are stopped, exit code 0.
    void portThatExistsConnectsAndSignalCloses_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void portThatExistsConnectsAndSignalCloses()
    {
        QFETCH(int, signalNumber);
        QDir recordings(RecordingSettings::defaultFolder());
        QVERIFY(recordings.removeRecursively());
        GimbalSimulator sim;
        SimConfig config;
        config.serial = true;
        QString error;
        QVERIFY2(sim.start(config, &error), qPrintable(error));
        QProcess program;
        program.setProcessEnvironment(programEnvironment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(kProgram, {QStringLiteral("--port"), sim.serialPath()});
        QVERIFY(program.waitForStarted(TestEnv::kSettleMs));
        // The tool talks to the gimbal: it asked for the parameters.
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().lines().join('\n').contains(QLatin1String("PARAM_REQUEST")),
                                 TestEnv::kSettleMs * 3);
        QCOMPARE(program.state(), QProcess::Running);

        QElapsedTimer sinceSignal;
        sinceSignal.start();
        ::kill(pid_t(program.processId()), signalNumber);
        // The streams it asked for are stopped on the way out.
        QTRY_VERIFY_WITH_TIMEOUT(
            sim.log().lines().join('\n').contains(QLatin1String("stream=158 interval=100 start=0")),
            TestEnv::kSettleMs);
        QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, TestEnv::kSettleMs);
        const qint64 took = sinceSignal.elapsed();
        qInfo("closed %lld ms after signal %d", static_cast<long long>(took), signalNumber);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // Each telemetry stream was stopped; the heartbeat runs on.
        const QString log = sim.log().lines().join('\n');
        QVERIFY2(log.contains(QLatin1String("stream=27 interval=100 start=1")), qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("stream=27 interval=100 start=0")), qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("stream=158 interval=100 start=0")), qPrintable(log));
        QVERIFY(!log.contains(QLatin1String("stream=0 interval=1000 start=0")));
        sim.stop();
        // The session's recording is whole and ends with the stops it sent.
        const QStringList files = recordings.entryList({QStringLiteral("*.tlog")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QString damage;
        const QList<int> stopped = stopsRecorded(recordings.filePath(files.first()), &damage);
        QVERIFY2(damage.isEmpty(), qPrintable(damage));
        for (int stream : {27, 30, 1, 65, 254, 158})
            QVERIFY2(stopped.contains(stream), qPrintable(QString::number(stream)));
    }
};

QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
