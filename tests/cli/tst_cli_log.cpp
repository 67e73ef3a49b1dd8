// ostra-cli log as a script runs it, against the virtual gimbal on a
// pseudo-terminal: the file holds the session frame by frame (both
// directions, times increasing, checksums valid, the parameter read in it),
// the window's replay plays it, Ctrl-C ends an open-ended recording with a
// whole file, and the command line refuses what it cannot do.
#include "mavlink/MavlinkChannel.h"
#include "mavlink/Messages.h"
#include "mavlink/TlogReader.h"
#include "session/ParameterTable.h"
#include "session/SessionReplay.h"
#include "session/GimbalSession.h"
#include "sim/GimbalSimulator.h"
#include "support/CliRun.h"
#include "support/UiDriver.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

struct Contents
{
    int fromTool = 0, fromGimbal = 0, paramValues = 0, heartbeats = 0;
    bool timesIncrease = true, framesValid = true;
};

// Every record decoded on its own: one valid frame each.
Contents contentsOf(const TlogReader &log)
{
    Contents c;
    quint64 last = 0;
    for (int i = 0; i < log.count(); ++i) {
        c.timesIncrease = c.timesIncrease && log.record(i).timeUs >= last;
        last = log.record(i).timeUs;
        MavlinkChannel channel;
        int frames = 0;
        channel.parse(reinterpret_cast<const uint8_t *>(log.frameData(i)), std::size_t(log.record(i).length),
                      [&](const mavlink_message_t &m) {
                          ++frames;
                          if (m.compid == 250) {
                              ++c.fromTool;
                          } else if (m.compid == 154) {
                              ++c.fromGimbal;
                              c.paramValues += m.msgid == mavlink::ParamValue::kId;
                              c.heartbeats += m.msgid == mavlink::Heartbeat::kId;
                          }
                      });
        c.framesValid = c.framesValid && frames == 1 && channel.parseErrors() == 0;
    }
    return c;
}

} // namespace

class CliLogTest : public QObject
{
    Q_OBJECT
private slots:
    void recordsTheSessionForTheReplay()
    {
        auto sim = CliRun::startSim({});
        QVERIFY(sim);
        QTemporaryDir dir;
        const QString path = dir.filePath("session.tlog");
        const CliRun::Result r = CliRun::run({"--port", sim->serialPath(), "--json", "log", path, "--seconds", "4"},
                                             60000);
        QVERIFY2(r.code == 0, qPrintable(r.describe()));
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o.value("ended").toString(), QString("time"));
        QCOMPARE(o.value("file").toString(), QFileInfo(path).absoluteFilePath());

        TlogReader log;
        QVERIFY2(log.open(path), qPrintable(log.errorString()));
        QCOMPARE(o.value("frames").toInt(), log.count());
        QCOMPARE(log.trailingBytes(), 0);
        QCOMPARE(log.skippedBytes(), 0);
        const Contents c = contentsOf(log);
        QVERIFY(c.framesValid);
        QVERIFY(c.timesIncrease);
        QVERIFY(c.fromTool > 0);
        QVERIFY(c.heartbeats >= 2);
        // The read the tool makes at every connection is in it.
        QVERIFY2(c.paramValues >= ParameterTable::kCount, qPrintable(QString::number(c.paramValues)));

        // The window's replay plays it: the gimbal as it was, nothing sent.
        GimbalSession session;
        int sent = 0;
        QObject::connect(&session, &GimbalSession::messageReadyToSendToLink, [&sent] { ++sent; });
        SessionReplay replay(&session);
        QVERIFY2(replay.open(path), qPrintable(replay.error()));
        replay.seek(replay.duration());
        QVERIFY(session.gimbal()->connected());
        QVERIFY(session.gimbal()->paramsReady());
        QVERIFY(session.gimbal()->attitude()->known());
        QCOMPARE(session.gimbal()->param("PITCH_P")->value().toDouble(),
                 double(sim->gimbal()->parameters().value(ParameterTable::indexOf("PITCH_P"))));
        QCOMPARE(sent, 0);
    }

    // Without --seconds it records until Ctrl-C, and the file is whole.
    void interruptEndsWithAWholeFile()
    {
        auto sim = CliRun::startSim({});
        QVERIFY(sim);
        QTemporaryDir dir;
        const QString path = dir.filePath("open.tlog");
        QProcess p;
        QByteArray err;
        QVERIFY2(CliRun::startUntil(p, {"--port", sim->serialPath(), "log", path}, "until Ctrl-C", &err),
                 err.constData());
        // Written once a second: wait for the parameter read to be on disk.
        QVERIFY(UiDriver::waitFor([&] { return QFileInfo(path).size() > 4000; }, 20000));
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(UiDriver::waitFor([&] { return p.state() == QProcess::NotRunning; }, 20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        QVERIFY2(p.exitCode() == 0, qPrintable(out + QString::fromLocal8Bit(err + p.readAllStandardError())));
        QVERIFY2(out.contains("(interrupted)"), qPrintable(out));
        TlogReader log;
        QVERIFY(log.open(path));
        QCOMPARE(log.trailingBytes(), 0);
        QVERIFY(contentsOf(log).framesValid);
        // The gimbal's port is left closed: another program can open it.
        QVERIFY(CliRun::run({"--port", sim->serialPath(), "info"}).code == 0);
    }

    void refusedCommandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("no file") << QStringList{"log"} << "log needs one FILE";
        QTest::newRow("two files") << QStringList{"log", "a.tlog", "b.tlog"} << "log needs one FILE";
        QTest::newRow("standard output") << QStringList{"log", "-"} << "log needs one FILE";
        QTest::newRow("zero seconds") << QStringList{"log", "a.tlog", "--seconds", "0"} << "--seconds needs";
        QTest::newRow("seconds not a number") << QStringList{"log", "a.tlog", "--seconds=ten"} << "--seconds needs";
        QTest::newRow("seconds elsewhere") << QStringList{"info", "--seconds", "3"} << "--seconds goes with log";
    }
    void refusedCommandLines()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, stderrHas);
        const CliRun::Result r = CliRun::run(args);
        QVERIFY2(r.code == 2, qPrintable(r.describe()));
        QVERIFY2(QString::fromLocal8Bit(r.err).contains(stderrHas), qPrintable(r.describe()));
    }

    void unwritableFileFails()
    {
        auto sim = CliRun::startSim({});
        QVERIFY(sim);
        const CliRun::Result r = CliRun::run(
            {"--port", sim->serialPath(), "log", "/nonexistent-folder/x.tlog", "--seconds", "2"});
        QVERIFY2(r.code == 1, qPrintable(r.describe()));
        QVERIFY2(r.err.contains("/nonexistent-folder/x.tlog"), qPrintable(r.describe()));
    }
};

QTEST_MAIN(CliLogTest)
#include "tst_cli_log.moc"
