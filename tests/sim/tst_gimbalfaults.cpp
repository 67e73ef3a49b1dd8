// Faults the virtual gimbal shows on request: dropped, damaged and delayed
// frames, silence, unanswered parameters, refused writes, closed transports.

#include "SimFixture.h"

#include "sim/ParameterSet.h"

using namespace simtest;

// Runs a virtual gimbal and a test client against each other and checks that each requested fault
// shows on the wire and in the gimbal's own counters, parameters or log. Each test builds its own
// Rig and starts it from a SimConfig. Most faults are set in that config before the start, while
// silence and closing are switched on in a running rig. Frames the client receives pile up in one
// list, so a test notes the list's length before it acts and searches from there, which keeps
// earlier frames from passing as the answer.
class TestGimbalFaults : public QObject
{
    Q_OBJECT
private slots:
    void dropAndCorruptShares_data();
    void dropAndCorruptShares();
    void delayedAnswers();
    void silenceAndBack();
    void unansweredParameters();
    void refusedWrites();
    void moduleRequestsAgainAfterALostPiece();
    void closingTheTransport_data();
    void closingTheTransport();
    void receiveLogHasOneLinePerMessage();
};

// A dropped frame leaves no bytes behind and so no checksum error, which is why the two drop rows
// expect none. A damaged frame does reach the parser and fails there.
void TestGimbalFaults::dropAndCorruptShares_data()
{
    QTest::addColumn<double>("drop");
    QTest::addColumn<double>("corrupt");
    QTest::addColumn<bool>("someArrive");
    QTest::addColumn<bool>("checksumErrors");
    QTest::newRow("everything dropped") << 1.0 << 0.0 << false << false;
    QTest::newRow("everything damaged") << 0.0 << 1.0 << false << true;
    QTest::newRow("half dropped") << 0.5 << 0.0 << true << false;
    QTest::newRow("a third damaged") << 0.0 << 0.33 << true << true;
}

void TestGimbalFaults::dropAndCorruptShares()
{
    QFETCH(double, drop);
    QFETCH(double, corrupt);
    QFETCH(bool, someArrive);
    QFETCH(bool, checksumErrors);
    SimConfig c = fastConfig();
    c.faults.dropShare = drop;
    c.faults.corruptShare = corrupt;
    c.faults.seed = 7;
    Rig rig;
    QVERIFY(rig.start(c));
    rig.requestStream(30, 10);
    // Every frame the gimbal sent is counted as dropped, damaged or received.
    auto sentCount = [&] {
        // The cast keeps the sum in the unsigned 64-bit type of the fault counters. A frame still
        // on its way is in none of the three counts yet.
        return rig.sim.faults().droppedCount() + rig.sim.faults().corruptedCount() + quint64(rig.client.count());
    };
    QTRY_VERIFY_WITH_TIMEOUT(sentCount() > 40, 8000);
    // Dropped and damaged frames alone can carry the sum past 40, so the first arrival may still
    // need waiting for.
    if (someArrive)
        QTRY_VERIFY_WITH_TIMEOUT(rig.client.count() > 0, 3000);
    else
        QCOMPARE(rig.client.count(), 0);
    if (checksumErrors)
        QTRY_VERIFY_WITH_TIMEOUT(rig.client.parseErrors() > 0, 3000);
    else
        QCOMPARE(rig.client.parseErrors(), 0u);
    const quint64 sent = sentCount();
    // Only the half-dropped row comes here; shares of 0 and 1 have exact outcomes, checked above.
    if (drop > 0 && drop < 1) {
        // Roughly the share, with room for chance.
        const double share = double(rig.sim.faults().droppedCount()) / double(sent);
        // With the smallest sample of 41 frames, this accepts 13 to 28 dropped ones.
        QVERIFY2(share > 0.3 && share < 0.7, qPrintable(QString::number(share)));
    }
}

void TestGimbalFaults::delayedAnswers()
{
    SimConfig c = fastConfig();
    c.faults.delayMs = 400;
    Rig rig;
    QVERIFY(rig.start(c));
    QTRY_VERIFY_WITH_TIMEOUT(rig.client.frames(0).size() >= 2, 5000); // the start-up heartbeats are through
    // Taken before the request, so only a value that arrives after it can end the wait below.
    const int from = rig.client.count();
    QElapsedTimer clock;
    clock.start();
    rig.requestParam(2);
    QVERIFY(rig.client.waitFor(GimbalTestClient::id(22), 3000, from) >= 0);
    // The bound is 50 ms under the configured delay, which leaves room for timer inaccuracy.
    QVERIFY(clock.elapsed() >= 350);
    // Order is kept under delay: heartbeats keep their sequence numbers rising.
    const auto hbs = rig.client.frames(0);
    // The difference is taken modulo 256: 255 followed by 0 gives 1 and passes, while 5 followed
    // by 4 gives 255 and fails. Gaps are allowed, since other messages use up sequence numbers
    // between two heartbeats.
    for (int i = 1; i < hbs.size(); ++i)
        QVERIFY(quint8(hbs.at(i).seq - hbs.at(i - 1).seq) < 128);
}

void TestGimbalFaults::silenceAndBack()
{
    Rig rig;
    QVERIFY(rig.start(fastConfig()));
    QVERIFY(rig.client.waitFor(GimbalTestClient::id(0), 2000) >= 0);
    rig.sim.setSilent(true);
    const int mark = rig.client.count();
    const int logged = rig.sim.log().lines().size();
    // Frames held back by silence are added to the same counter as those lost to a drop share.
    const quint64 dropped = rig.sim.faults().droppedCount();
    rig.requestParam(2);
    // The request arrived and its answer was held back, as were the heartbeats since.
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.log().lines().mid(logged).filter("PARAM_REQUEST_READ").size() == 1, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.faults().droppedCount() >= dropped + 3, 3000);
    // Only the value asked for during the silence is ruled out; a value of another index would not
    // fail the test.
    for (const auto &m : rig.client.frames(22, mark))
        QVERIFY(mavlink::ParamValue::unpack(m).param_index != 2);
    rig.sim.setSilent(false);
    // Searching from the mark means that a heartbeat from before the silence cannot count as the
    // return.
    QVERIFY(rig.client.waitFor(GimbalTestClient::id(0), 2000, mark) >= 0);
}

void TestGimbalFaults::unansweredParameters()
{
    SimConfig c = fastConfig();
    c.faults.unansweredParams = {5, 63};
    Rig rig;
    QVERIFY(rig.start(c));
    rig.requestList();
    QVERIFY(rig.client.waitFor(
                [](const mavlink_message_t &m) {
                    return m.msgid == 22 && mavlink::ParamValue::unpack(m).param_index == 89;
                },
                3000)
            >= 0); // the list goes out in index order, 89 last
    // A set, so a value received twice counts once and cannot hide a missing index.
    QSet<int> seen;
    for (const auto &m : rig.client.frames(22))
        seen.insert(mavlink::ParamValue::unpack(m).param_index);
    QCOMPARE(seen.size(), ParameterSet::Count - 2);
    QVERIFY(!seen.contains(5) && !seen.contains(63));
    // readParam gives NaN when no answer comes in time, and NaN equals nothing, itself included,
    // hence isnan. The read of index 6 then shows that a neighbouring parameter is still answered.
    QVERIFY(std::isnan(rig.readParam(5, 600)));
    QCOMPARE(rig.readParam(6), 0.0f);
}

void TestGimbalFaults::refusedWrites()
{
    SimConfig c = fastConfig();
    c.faults.refuseWrites = true;
    Rig rig;
    QVERIFY(rig.start(c));
    rig.setParam("PITCH_P", 77);
    // A refused write is still answered: the reply carries the value the gimbal kept, 40, and not
    // the 77 sent. The stored value is checked as well, so a correct reply alone is not enough.
    const int at = rig.client.waitFor(GimbalTestClient::id(22), 2000);
    QVERIFY(at >= 0);
    QCOMPARE(mavlink::ParamValue::unpack(rig.client.at(at)).param_value, 40.0f);
    QCOMPARE(rig.sim.gimbal()->parameters().value(2), 40.0f);
}

void TestGimbalFaults::moduleRequestsAgainAfterALostPiece()
{
    Rig rig;
    QVERIFY(rig.start(fastConfig()));
    mavlink::LogRequestData announce;
    // More than the 90 that one request covers, so a module that wrongly moved on would ask for a
    // later offset.
    announce.count = 100;
    announce.target_system = rig.targetSystem;
    announce.target_component = rig.targetComponent;
    rig.client.send(announce.packed());
    const int first = rig.client.waitFor(GimbalTestClient::id(119), 2000);
    // The search resumes one past the first request, which would otherwise be found again.
    QVERIFY(first >= 0);
    // No answer: the module asks for the same offset again.
    const int again = rig.client.waitFor(GimbalTestClient::id(119), 3000, first + 1);
    QVERIFY(again >= 0);
    QCOMPARE(mavlink::LogRequestData::unpack(rig.client.at(again)).ofs, 0u);
    QCOMPARE(mavlink::LogRequestData::unpack(rig.client.at(again)).count, 90u);
}

void TestGimbalFaults::closingTheTransport_data()
{
    QTest::addColumn<QString>("transport");
    QTest::newRow("serial") << "serial";
    QTest::newRow("tcp") << "tcp";
    QTest::newRow("udp") << "udp";
}

void TestGimbalFaults::closingTheTransport()
{
    QFETCH(QString, transport);
    SimConfig c = fastConfig();
    // Exactly one transport is on in each row. Port 0 lets the system pick a free port, so runs do
    // not collide.
    c.serial = transport == "serial";
    c.tcp = transport == "tcp";
    c.tcpPort = 0;
    c.udp = transport == "udp";
    c.udpPort = 0;
    Rig rig;
    QVERIFY(rig.start(c));
    // UDP has no connection that would tell the gimbal where its client is, so the client has to
    // send something first.
    if (c.udp)
        rig.requestList();
    QVERIFY(rig.client.waitFor(GimbalTestClient::id(0), 2000) >= 0);

    if (c.serial) {
        QSerialPort *port = rig.client.findChild<QSerialPort *>();
        QVERIFY(port);
        bool hungUp = false;
        connect(port, &QSerialPort::errorOccurred, this, [&hungUp, port](QSerialPort::SerialPortError e) {
            // A hung-up pty reads as ReadError, and writes fail with ResourceError.
            if (e == QSerialPort::ReadError || e == QSerialPort::ResourceError) {
                hungUp = true;
                port->close();
            }
        });
        rig.sim.closeTransports();
        QTRY_VERIFY(hungUp);
        QVERIFY(!rig.sim.serial()->isOpen());
    } else if (c.tcp) {
        QTcpSocket *socket = rig.client.findChild<QTcpSocket *>();
        QVERIFY(socket);
        // The spy is in place before the close, so the signal cannot be missed.
        QSignalSpy gone(socket, &QTcpSocket::disconnected);
        rig.sim.closeTransports();
        QTRY_COMPARE(gone.count(), 1);
    } else {
        rig.sim.closeTransports();
        QVERIFY(!rig.sim.udp()->isOpen());
        // Nothing signals a closed UDP peer, so both directions are watched: no value reaches the
        // client, and an unchanged log shows that the request did not get in either.
        const int logged = rig.sim.log().lines().size();
        const int mark = rig.client.count();
        rig.requestList();
        // An absence can only be watched for a while: nothing in 400 ms.
        QVERIFY(rig.client.waitFor(GimbalTestClient::id(22), 400, mark) < 0);
        QCOMPARE(rig.sim.log().lines().size(), logged);
    }
}

void TestGimbalFaults::receiveLogHasOneLinePerMessage()
{
    // Declared before the rig and so destroyed after it: the folder is removed only once the
    // simulator writing into it is gone.
    QTemporaryDir dir(qEnvironmentVariable("OSTRA_TEST_TMP", QDir::tempPath()) + "/logXXXXXX");
    SimConfig c = fastConfig();
    c.logPath = dir.filePath("rx.log");
    Rig rig;
    QVERIFY(rig.start(c));
    rig.setParam("ROLL_P", 42);
    rig.command(31010, 1);
    rig.requestStream(30, 100);
    // The stream request is sent last, so its first frame shows that the gimbal has handled all
    // three messages. The file is read while the simulator still runs, so each line must be
    // written out by then.
    QVERIFY(rig.client.waitFor(GimbalTestClient::id(30), 2000) >= 0);
    QFile f(c.logPath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    QStringList messages;
    for (const QString &l : lines)
        if (l.contains(" serial "))
            messages << l;
    QCOMPARE(messages.size(), 3);
    QVERIFY(messages.at(0).contains("PARAM_SET(23) ROLL_P=42"));
    // The comma after the 1 keeps a value such as 10 from matching.
    QVERIFY(messages.at(1).contains("COMMAND_LONG(76) command=31010 params=1,"));
    QVERIFY(messages.at(2).contains("REQUEST_DATA_STREAM(66) stream=30 interval=100 start=1"));
    QCOMPARE(rig.sim.log().lines().filter(" serial ").size(), 3);
}

QTEST_MAIN(TestGimbalFaults)
#include "tst_gimbalfaults.moc"
