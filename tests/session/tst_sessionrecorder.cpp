// Session recordings: a session with the virtual gimbal read back from its
// .tlog frame by frame against what went over the link, one file per
// connection named by the gimbal's unique id, and the folder's cap.
#include "GimbalPeer.h"

#include "core/CappedFolder.h"
#include "links/SerialLink.h"
#include "mavlink/TlogReader.h"
#include "session/SessionRecorder.h"
#include "sim/GimbalSimulator.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>

namespace {

quint64 wallUs()
{
    using namespace std::chrono;
    return quint64(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

// Exactly one valid frame, the whole of the bytes.
bool isOneValidFrame(const QByteArray &bytes)
{
    MavlinkChannel channel;
    int frames = 0;
    channel.parse(reinterpret_cast<const uint8_t *>(bytes.constData()), std::size_t(bytes.size()),
                  [&frames](const mavlink_message_t &) { ++frames; });
    return frames == 1 && channel.parseErrors() == 0;
}

bool fromTool(const QByteArray &frame)
{
    // The tool sends as component 250 (its legacy version-1 messages as 140 or 200).
    const int compid = uchar(frame.at(0)) == MAVLINK_STX_V1 ? uchar(frame.at(4)) : uchar(frame.at(6));
    return compid == 250 || compid == 140 || compid == 200;
}

QStringList tlogFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tlog")}, QDir::Files, QDir::Name);
}

void makeFile(const QString &path, int bytes, const QDateTime &modified)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
    QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

class SessionRecorderTest : public QObject
{
    Q_OBJECT
private slots:

    // The whole path: virtual gimbal on a pseudo-terminal, the serial link,
    // the session; every frame of the connection is in the file, in order.
    void sessionReadsBackFrameByFrame_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("MAVLink 2") << "wren-u";
        QTest::newRow("MAVLink 1") << "dunlin";
    }
    void sessionReadsBackFrameByFrame()
    {
        QFETCH(QString, model);
        QTemporaryDir dir;
        SimConfig c;
        QVERIFY(GimbalModel::find(model, &c.model));
        c.serial = true;
        c.timing.heartbeatMs = 100;
        c.timing.paramPaceMs = 1;
        GimbalSimulator sim;
        QString error;
        QVERIFY2(sim.start(c, &error), qPrintable(error));

        GimbalSession session;
        SerialLink serial;
        SessionRecorder recorder(&session);
        recorder.setFolder(dir.path());

        // What went over the link, seen independently of the recorder.
        QList<QByteArray> sent, received;
        MavlinkChannel independent;
        QObject::connect(&session, &GimbalSession::messageReadyToSendToLink,
                         [&sent](const char *buf, uint len) { sent.append(QByteArray(buf, int(len))); });
        QObject::connect(&serial, &SerialLink::mavlink_data_ready, [&](const QByteArray &bytes) {
            independent.parse(reinterpret_cast<const uint8_t *>(bytes.constData()), std::size_t(bytes.size()),
                              [&received](const mavlink_message_t &m) { received.append(MavlinkFrame::toBytes(m)); });
        });
        QObject::connect(&serial, &SerialLink::mavlink_data_ready, &session,
                         &GimbalSession::processProtocolMessageReceived);
        QObject::connect(&session, &GimbalSession::messageReadyToSendToLink, &serial,
                         &SerialLink::send_message_to_comport);
        QObject::connect(&session, &GimbalSession::isMavlinkV1ProtocolChanged, &serial,
                         &SerialLink::changeBaudrateForMavlinkV1);
        QObject::connect(&serial, &SerialLink::hardwareConnected, &session, &GimbalSession::requestHeartbeatStream);
        int sentAtLoss = -1, receivedAtLoss = -1;
        QObject::connect(&session, &GimbalSession::isSystemConnectedChanged, [&](bool up) {
            if (!up) {
                sentAtLoss = sent.size();
                receivedAtLoss = received.size();
            }
        });

        const quint64 before = wallUs();
        serial.set_portname(sim.serialPath());
        serial.openSerialPort(false);
        QVERIFY(serial.get_serial_status());
        QTRY_VERIFY_WITH_TIMEOUT(recorder.recording(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(session.paramsReadyToSet(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!session.gimbal()->uniqueId().isEmpty(), 10000);
        QVERIFY(session.gimbal()->param("PITCH_P")->write(33));
        QTRY_COMPARE_WITH_TIMEOUT(sim.gimbal()->parameters().value(ParameterTable::indexOf("PITCH_P")), 33.0f, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(session.gimbal()->attitude()->known(), 5000);

        QString uid = session.gimbal()->uniqueId();
        QSignalSpy finished(&recorder, &SessionRecorder::recordingFinished);
        sim.setSilent(true);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        const quint64 after = wallUs();
        serial.closeSerialPort();

        // One file, named by the start and the gimbal's unique id.
        const QStringList files = tlogFiles(dir.path());
        QCOMPARE(files.size(), 1);
        QCOMPARE(dir.filePath(files.first()), finished.first().at(0).toString());
        uid.remove(' ');
        QVERIFY2(files.first().endsWith("_" + uid + ".tlog"), qPrintable(files.first()));
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d_").match(files.first()).hasMatch());

        TlogReader log;
        QVERIFY2(log.open(dir.filePath(files.first())), qPrintable(log.errorString()));
        QCOMPARE(log.trailingBytes(), 0);
        QList<QByteArray> logSent, logReceived;
        quint64 last = before;
        for (int i = 0; i < log.count(); ++i) {
            const QByteArray frame = log.frame(i);
            QVERIFY2(isOneValidFrame(frame), qPrintable(QString("record %1: %2").arg(i).arg(QString(frame.toHex()))));
            QVERIFY2(log.record(i).timeUs >= last, qPrintable(QString("record %1 goes back in time").arg(i)));
            last = log.record(i).timeUs;
            (fromTool(frame) ? logSent : logReceived).append(frame);
        }
        QVERIFY(last <= after);

        // Each direction: an unbroken run of what went over the link, from
        // just before the connection (its first heartbeat is in) to the loss.
        auto checkRun = [](const QList<QByteArray> &logged, const QList<QByteArray> &wire, int endAt,
                           const char *what) {
            QVERIFY2(!logged.isEmpty(), what);
            const int endIndex = endAt;
            const int first = endIndex - logged.size();
            QVERIFY2(first >= 0, what);
            for (int i = 0; i < logged.size(); ++i)
                QVERIFY2(logged.at(i) == wire.at(first + i), qPrintable(QString("%1 frame %2").arg(what).arg(i)));
        };
        checkRun(logSent, sent, sentAtLoss, "sent");
        checkRun(logReceived, received, receivedAtLoss, "received");
        QVERIFY(logReceived.first().size() > 5);
        const int firstId = uchar(logReceived.first().at(0)) == MAVLINK_STX_V1 ? uchar(logReceived.first().at(5))
                                                                               : uchar(logReceived.first().at(7));
        QCOMPARE(firstId, 0); // the heartbeat that made the connection
        // The whole parameter set and the write's PARAM_SET are in it.
        int paramValues = 0, paramSets = 0;
        for (int i = 0; i < log.count(); ++i) {
            MavlinkChannel ch;
            ch.parse(reinterpret_cast<const uint8_t *>(log.frameData(i)), std::size_t(log.record(i).length),
                     [&](const mavlink_message_t &m) {
                         paramValues += m.msgid == mavlink::ParamValue::kId;
                         paramSets += m.msgid == mavlink::ParamSet::kId;
                     });
        }
        QVERIFY(paramValues >= ParameterTable::kCount);
        QVERIFY(paramSets >= 1);
    }

    // One file per connection; nothing while turned off; a rename when the
    // unique id comes after the connection.
    void oneFilePerConnectionAndOff()
    {
        QTemporaryDir dir;
        GimbalSession session;
        GimbalSession::Timings t;
        t.connectionTimeoutMs = 200;
        t.heartbeatMs = 60000;
        t.heartbeatStreamMs = 60000;
        session.setTimings(t);
        SessionRecorder recorder(&session);
        recorder.setFolder(dir.path());
        GimbalPeer peer(session, 58);

        peer.heartbeat();
        QVERIFY(recorder.recording());
        QVERIFY(recorder.currentFile().endsWith("_unknown-id.tlog"));
        QTRY_VERIFY_WITH_TIMEOUT(!session.isSystemConnected(), 5000);
        QVERIFY(!recorder.recording());

        peer.heartbeat();
        QVERIFY(recorder.recording());
        recorder.setEnabled(false);
        QVERIFY(!recorder.recording());
        QTRY_VERIFY_WITH_TIMEOUT(!session.isSystemConnected(), 5000);
        peer.heartbeat();
        QVERIFY(!recorder.recording());
        QTRY_VERIFY_WITH_TIMEOUT(!session.isSystemConnected(), 5000);
        recorder.setEnabled(true);
        peer.heartbeat();
        QVERIFY(recorder.recording());
        // Three connections recorded, none while off; within one second
        // they still get a file each.
        QCOMPARE(tlogFiles(dir.path()).size(), 3);
    }

    // Names carry only digits and dashes from the gimbal's id.
    void fileNames_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("name");
        QTest::newRow("decimal words") << "12599 - 20753 - 67 - 8249 - 22617 - 38"
                                       << "2026-12-21_09-05-07_12599-20753-67-8249-22617-38.tlog";
        QTest::newRow("not yet told") << ""
                                      << "2026-12-21_09-05-07_unknown-id.tlog";
        QTest::newRow("path characters") << "1/../2"
                                         << "2026-12-21_09-05-07_1____2.tlog";
    }
    void fileNames()
    {
        QFETCH(QString, uid);
        QFETCH(QString, name);
        QCOMPARE(SessionRecorder::fileNameFor(QDateTime(QDate(2026, 12, 21), QTime(9, 5, 7)), uid), name);
    }

    // The oldest recordings go when the folder passes its cap; other files
    // and the recording being written stay.
    void capRemovesOldest()
    {
        QTemporaryDir dir;
        const QDateTime now = QDateTime::currentDateTime();
        makeFile(dir.filePath("b-oldest.tlog"), 400 * 1024, now.addDays(-3));
        makeFile(dir.filePath("a-older.tlog"), 400 * 1024, now.addDays(-2));
        makeFile(dir.filePath("c-newest.tlog"), 400 * 1024, now.addDays(-1));
        makeFile(dir.filePath("notes.txt"), 900 * 1024, now.addDays(-9));

        GimbalSession session;
        session.setTimings([] {
            GimbalSession::Timings t;
            t.heartbeatMs = 60000;
            t.heartbeatStreamMs = 60000;
            t.connectionTimeoutMs = 60000;
            return t;
        }());
        SessionRecorder recorder(&session);
        recorder.setFolder(dir.path());
        recorder.setCapBytes(1000 * 1024);
        // Setting the cap trims at once: 1200 KB -> 800 KB.
        QCOMPARE(tlogFiles(dir.path()), QStringList({"a-older.tlog", "c-newest.tlog"}));

        GimbalPeer peer(session, 58);
        peer.heartbeat();
        QVERIFY(recorder.recording());
        // The new recording grows past what is left: the next oldest goes, never the live file.
        QByteArray filler;
        mavlink::Heartbeat hb;
        hb.mavlink_version = 2;
        for (int i = 0; i < 100; ++i)
            filler += peer.finalized(hb.packed());
        while (QFileInfo(recorder.currentFile()).size() < 300 * 1024) {
            peer.sendBytes(filler);
            recorder.flush();
        }
        QVERIFY(recorder.recording());
        QStringList left = tlogFiles(dir.path());
        QCOMPARE(left.size(), 2);
        QVERIFY(left.contains("c-newest.tlog"));
        QVERIFY(left.contains(QFileInfo(recorder.currentFile()).fileName()));
        QVERIFY(QFile::exists(dir.filePath("notes.txt")));

        // Alone at the cap: the recording stops and says why.
        while (recorder.recording()) {
            peer.sendBytes(filler);
            recorder.flush();
        }
        QVERIFY(recorder.problem().contains("limit"));
        QCOMPARE(tlogFiles(dir.path()).size(), 1);
    }
};

QTEST_GUILESS_MAIN(SessionRecorderTest)
#include "tst_sessionrecorder.moc"
