// Session life cycle against a peer speaking real frames: heartbeats both
// ways, the connection declared and lost, stream requests, identity polling.
#include "GimbalPeer.h"

#include "mavlink/X25Crc.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The short periods keep a test to fractions of a second. The tests repeat these numbers by hand
// in their waits, so a value changed here has to be changed there as well: waitTicks(200, 3)
// stands for three connection timeouts and waitTicks(150, 3) for three identity polls.
GimbalSession::Timings fast()
{
    GimbalSession::Timings t;
    t.heartbeatMs = 5000; // keeps tool heartbeats out of the way unless a test wants them
    t.heartbeatStreamMs = 50;
    t.connectionTimeoutMs = 200;
    t.identityPollMs = 150;
    return t;
}

// Plain int fields let the tests compare against int literals and the int test columns without
// casts.
struct StreamRequest
{
    int id, rate, startStop, targetSystem, targetComponent;
};

// The braces fill StreamRequest by position, so the order here must follow the order of its
// fields; a swap would still compile.
StreamRequest streamOf(const mavlink_message_t &m)
{
    const auto r = mavlink::RequestDataStream::unpack(m);
    return {r.req_stream_id, r.req_message_rate, r.start_stop, r.target_system, r.target_component};
}

// The command number alone does not tell the identity queries apart: 31015 is sent four times in a
// cycle and differs in param1 (255 down to 252).
struct Command
{
    int command;
    float param1;
};

// Each frame is unpacked as a CommandLong without a look at its message id, so callers pass frames
// already filtered with sentWithId. The order of sending is kept.
QVector<Command> commandsOf(const QVector<SentFrame> &frames)
{
    QVector<Command> out;
    for (const SentFrame &f : frames) {
        const auto c = mavlink::CommandLong::unpack(f.msg);
        out.append({c.command, c.param1});
    }
    return out;
}

} // namespace

// Each test builds its own session and peer, so the tests can run in any order or alone; what they
// share is the set of reference frames. Checks that something is not sent first let the event loop
// run, because requests leave through a timed queue and an immediate check would pass whatever the
// session does.
class SessionLifecycleTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before the first test and runs none of them if it fails, so absent
    // reference frames show up once here rather than as a mismatch in each test that uses them.
    void initTestCase() { QVERIFY(ReferenceFrames::instance().loaded()); }

    // Covers both sides of the first heartbeat: the repeated request before it, then the single
    // batch of seven streams and the parameter list after it.
    void firstHeartbeatQueuesTheSevenStreamRequestsInOrder()
    {
        GimbalSession session;
        GimbalSession::Timings timings = fast();
        // The quiet waits below last 200 ms, which is the whole timeout set by fast(). With that
        // value the link could be lost during the wait and its requests would mix into the counts.
        timings.connectionTimeoutMs = 5000;
        session.setTimings(timings);
        GimbalPeer peer(session);
        QSignalSpy versionSpy(&session, &GimbalSession::isMavlinkV1ProtocolChanged);

        // Until a heartbeat arrives the heartbeat stream is asked for again and again.
        session.requestHeartbeatStream();
        QVERIFY(peer.waitForCount(mavlink::RequestDataStream::kId, 3));
        for (const SentFrame &f : peer.sentWithId(mavlink::RequestDataStream::kId))
            QCOMPARE(streamOf(f.msg).id, 0);
        // Nothing runs between the drain and the heartbeat, so no repeat sneaks in.
        QVERIFY(peer.drain());
        // Stream 0 has been requested several times by now. Clearing here means the 0 that heads
        // the expected list below is a new request, sent in answer to the heartbeat.
        peer.clearSent();

        const ReferenceFrames &ref = ReferenceFrames::instance();
        peer.sendBytes(ref.bytes("gimbal heartbeat v2"));
        QVERIFY(peer.waitForCount(mavlink::ParamRequestList::kId, 1));
        QVERIFY(peer.drain());
        QVERIFY(TestEnv::waitTicks(50, 4)); // four repeat periods: nothing more may follow

        const QVector<SentFrame> streams = peer.sentWithId(mavlink::RequestDataStream::kId);
        const int expectedIds[] = {0, 27, 30, 1, 65, 254, 158};
        QCOMPARE(streams.size(), 7);
        for (int i = 0; i < 7; ++i) {
            const mavlink_message_t &m = streams.at(i).msg;
            QCOMPARE(streamOf(m).id, expectedIds[i]);
            const mavlink_message_t reference = ref.message(
                QStringLiteral("request data stream %1").arg(expectedIds[i]));
            // Payloads are compared rather than whole frames, so the header is left out; the
            // sender's system and component ids are therefore checked separately below.
            QCOMPARE(payloadOf(m), payloadOf(reference));
            QCOMPARE(int(m.sysid), 240);
            QCOMPARE(int(m.compid), 250);
        }
        // The first connection reads with one list request, after the streams.
        int lastStream = -1, list = -1;
        // Records the last stream request but the first list request, so the comparison below
        // holds for all of them: with streams at 0 to 6 and the list at 7, 7 > 6 passes. A list
        // that was never sent leaves -1 and fails.
        for (int i = 0; i < peer.sent().size(); ++i) {
            const uint32_t id = peer.sent().at(i).msg.msgid;
            if (id == mavlink::RequestDataStream::kId)
                lastStream = i;
            else if (id == mavlink::ParamRequestList::kId && list < 0)
                list = i;
        }
        QVERIFY(list > lastStream);
        QCOMPARE(payloadOf(peer.sentWithId(mavlink::ParamRequestList::kId).first().msg),
                 payloadOf(ref.message("param request list")));
        // The signal comes once even though the protocol stays at version 2: it is the settle
        // signal of the heartbeat, reporting false. A version 1 heartbeat gives two signals, as
        // version1HeartbeatSwitchesFramingOnce shows.
        QCOMPARE(versionSpy.count(), 1);
        QCOMPARE(versionSpy.first().first().toBool(), false);

        // Later heartbeats request nothing more, and the stream repeat stays off.
        peer.clearSent();
        peer.heartbeat();
        peer.heartbeat();
        session.requestHeartbeatStream(); // re-arms detection, no longer asks for the stream
        peer.heartbeat();
        QVERIFY(peer.drain());
        QVERIFY(TestEnv::waitTicks(50, 4));
        // The seven belong to the heartbeat after the re-arm. The two before it add nothing, and a
        // stream repeat still running would push the count above seven during the four periods
        // waited.
        QCOMPARE(peer.countWithId(mavlink::RequestDataStream::kId), 7);
        // The re-arm brings the streams back but not the parameter read, since the connection was
        // never lost in between.
        QCOMPARE(peer.countWithId(mavlink::ParamRequestList::kId), 0);
        QCOMPARE(session.isSystemConnected(), true);
    }

    void toolHeartbeatOncePerSecondHoweverOftenStarted()
    {
        GimbalSession session; // real 1000 ms heartbeat
        GimbalPeer peer(session);
        session.requestHeartbeatStream();
        // Starting again and again must neither add senders nor postpone the beat.
        QTimer again;
        // Restarts come four times per beat period. If a start reset the running 1000 ms timer, it
        // would never reach its end and no beat would be counted.
        QObject::connect(&again, &QTimer::timeout, [&session] {
            session.requestSendHeartbeat(true);
            session.requestHeartbeatStream();
        });
        again.start(250);
        // Counted on a witness timer rather than the wall clock, so a starved
        // event loop cannot make too few beats look like a postponed one.
        QVERIFY(TestEnv::waitTicks(850, 4));
        again.stop();
        const QVector<SentFrame> beats = peer.sentWithId(mavlink::Heartbeat::kId);
        // The wait is 4 x 850 = 3400 ms, which holds three whole beat periods; the bounds allow
        // one beat fewer or one more. A sender added by each of the roughly thirteen restarts
        // would go far beyond four.
        QVERIFY2(beats.size() >= 2 && beats.size() <= 4, qPrintable(QString::number(beats.size())));
        QCOMPARE(payloadOf(beats.first().msg), payloadOf(ReferenceFrames::instance().message("tool heartbeat v2")));

        session.requestSendHeartbeat(false);
        // Cleared after the stop, so beats sent while the heartbeat was still on do not count
        // against it.
        peer.clearSent();
        QVERIFY(TestEnv::waitTicks(650, 2)); // one and a third beat periods
        QCOMPARE(peer.countWithId(mavlink::Heartbeat::kId), 0);
    }

    // The peer uses component 154, the same as a gimbal in other tests, so it is the system id 1
    // that has to rule it out.
    void heartbeatFromSystemOneIsIgnored()
    {
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer autopilot(session, 1, 154);
        QSignalSpy connected(&session, &GimbalSession::isSystemConnectedChanged);
        QSignalSpy alive(&session, &GimbalSession::heartbeatChanged);
        autopilot.heartbeat();
        QVERIFY(TestEnv::waitTicks(50, 2)); // two stream-request periods
        QCOMPARE(connected.count(), 0);
        QCOMPARE(alive.count(), 0);
        // -1 is the value before any system has been learned, so the heartbeat was dropped before
        // its sender was stored.
        QCOMPARE(session.gimbal()->lastSystemId(), -1);
        QCOMPARE(autopilot.countWithId(mavlink::RequestDataStream::kId), 0);
        QVERIFY(!session.isSystemConnected());
    }

    void heartbeatLearnsTargetAndModel_data()
    {
        QTest::addColumn<int>("sysid");
        QTest::addColumn<int>("compid");
        QTest::addColumn<int>("baseMode");
        QTest::addColumn<int>("version");
        QTest::newRow("Wren U, version 2") << 58 << 154 << 0 << 2;
        QTest::newRow("further gimbal component") << 170 << 173 << 170 << 2;
        QTest::newRow("version 3 still learns") << 33 << 171 << 5 << 3;
    }
    // Learning the sender does not depend on the version in the heartbeat, while keeping the link
    // alive does: compare the version 3 row with versionThreeHeartbeatsDoNotKeepTheLink.
    void heartbeatLearnsTargetAndModel()
    {
        QFETCH(int, sysid);
        QFETCH(int, compid);
        QFETCH(int, baseMode);
        QFETCH(int, version);
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session, uint8_t(sysid), uint8_t(compid));
        peer.heartbeat(uint8_t(version), uint8_t(baseMode));
        // Read straight after the call with no wait, so the session has to take in a heartbeat
        // before peer.heartbeat returns. Many tests here rely on that.
        QCOMPARE(session.gimbal()->modelCode(), sysid);
        QCOMPARE(session.gimbal()->baseMode(), baseMode);
        QCOMPARE(session.onBoardSysId(), sysid);

        // The requests made on connecting are flushed and dropped first, so that the next stream
        // request seen is the one asked for below.
        QVERIFY(peer.drain());
        peer.clearSent();
        session.requestRAWIMUStream(50);
        QVERIFY(peer.waitForCount(mavlink::RequestDataStream::kId, 1));
        // The request must carry the ids learned from the heartbeat, not fixed ones: for the
        // second row that is system 170 and component 173.
        const StreamRequest r = streamOf(peer.sentWithId(mavlink::RequestDataStream::kId).last().msg);
        QCOMPARE(r.id, 27);
        QCOMPARE(r.rate, 50);
        QCOMPARE(r.startStop, 1);
        QCOMPARE(r.targetSystem, sysid);
        QCOMPARE(r.targetComponent, compid);
    }

    // Version 3 heartbeats arrive four times per timeout here, so if they counted as a sign of
    // life the link would not end.
    void versionThreeHeartbeatsDoNotKeepTheLink()
    {
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        QSignalSpy broken(&session, &GimbalSession::connection_broken);
        QSignalSpy alive(&session, &GimbalSession::heartbeatChanged);

        // A version-3 heartbeat alone marks nothing alive.
        peer.heartbeat(3);
        QCOMPARE(alive.count(), 0);

        peer.heartbeat(2);
        QCOMPARE(alive.count(), 1);
        QCOMPARE(alive.last().first().toBool(), true);
        // Heartbeats every 50 ms for three timeouts: the link ends once.
        int version = 3;
        QTimer beat;
        // The version is captured by reference, so assigning 2 to it further down changes what the
        // running timer sends without restarting it.
        QObject::connect(&beat, &QTimer::timeout, [&peer, &version] { peer.heartbeat(uint8_t(version)); });
        beat.start(50);
        QVERIFY(TestEnv::waitTicks(200, 3));
        // Three timeouts pass but one loss is reported: after the first there is no live heartbeat
        // left to lose, and version 3 does not bring it back.
        QCOMPARE(broken.count(), 1);

        // Version-2 heartbeats at the same pace keep it.
        version = 2;
        // Sent at once instead of waiting for the timer, so the link is alive again from the start
        // of the second wait.
        peer.heartbeat(2);
        QVERIFY(TestEnv::waitTicks(200, 3));
        beat.stop();
        // The count covers both phases. Still one means that no loss was added while version 2
        // heartbeats came every 50 ms against a 200 ms timeout.
        QCOMPARE(broken.count(), 1);
        QCOMPARE(alive.last().first().toBool(), true);
    }

    // Walks one connection through silence, loss and return. The timeout slot is also called
    // directly, to show that it reports nothing when no live heartbeat precedes it.
    void connectionBrokenOnceAfterSilence()
    {
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        QSignalSpy broken(&session, &GimbalSession::connection_broken);
        QSignalSpy alive(&session, &GimbalSession::heartbeatChanged);
        QSignalSpy connected(&session, &GimbalSession::isSystemConnectedChanged);

        // Before any heartbeat there is nothing to lose.
        session.connectionCheckerTimer_Timeout();
        QCOMPARE(broken.count(), 0);
        QCOMPARE(connected.count(), 0);

        peer.heartbeat();
        QVERIFY(session.isSystemConnected());
        QVERIFY(broken.wait(TestEnv::kSettleMs));
        QVERIFY(TestEnv::waitTicks(200, 2)); // two more timeouts: no second report
        QCOMPARE(broken.count(), 1);
        // One true from the heartbeat and one false from the loss; the further timeouts added no
        // second false.
        QCOMPARE(alive.count(), 2);
        QCOMPARE(alive.at(1).first().toBool(), false);
        QVERIFY(!session.isSystemConnected());
        QVERIFY(!session.isSystemConnected());
        QCOMPARE(connected.last().first().toBool(), false);

        // A further timeout with the heartbeat already lost says nothing.
        session.connectionCheckerTimer_Timeout();
        QCOMPARE(broken.count(), 1);
        QCOMPARE(alive.count(), 2);

        // The next heartbeat declares the connection again.
        peer.heartbeat();
        QVERIFY(session.isSystemConnected());
        QCOMPARE(connected.last().first().toBool(), true);
    }

    // Uses the default timings, so this is the test that notices a change to the real connection
    // timeout.
    void connectionCheckerFiresAtThreeSeconds()
    {
        GimbalSession session; // real 3000 ms checker
        GimbalPeer peer(session);
        QSignalSpy broken(&session, &GimbalSession::connection_broken);
        QElapsedTimer clock;
        peer.heartbeat();
        clock.start();
        QVERIFY(broken.wait(6000));
        const qint64 ms = clock.elapsed();
        // The clock starts just after the heartbeat, so the measured time can fall a little short
        // of 3000 ms; 2700 allows for that and for timer tolerance, 4500 for a busy machine. The
        // 6000 ms wait is longer than the upper bound, so a late signal fails with its time
        // printed.
        QVERIFY2(ms >= 2700 && ms < 4500, qPrintable(QString::number(ms)));
        QVERIFY(TestEnv::waitTicks(500, 1));
        QCOMPARE(broken.count(), 1);
    }

    void connectionDeclaredOnce()
    {
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        QSignalSpy connected(&session, &GimbalSession::isSystemConnectedChanged);
        // Several heartbeats in a row must give one declaration and one parameter read, not one of
        // each per heartbeat.
        for (int i = 0; i < 4; ++i)
            peer.heartbeat();
        QVERIFY(peer.drain());
        QCOMPARE(connected.count(), 1);
        QCOMPARE(peer.countWithId(mavlink::ParamRequestList::kId), 1);

        // After an upgrade the next heartbeat declares it once more, then not again.
        session.flag_upgradeFirmwareOn();
        peer.heartbeat();
        peer.heartbeat();
        QCOMPARE(connected.count(), 2);
        session.flag_upgradeFirmwareOn();
        // Switching the flag off before a heartbeat arrives withdraws the pending declaration,
        // which is why the count stays at 2 below.
        session.flag_upgradeFirmwareOff();
        peer.heartbeat();
        QCOMPARE(connected.count(), 2);
    }

    // The rows cross the protocol version with a known or unknown parameter count. Reading by name
    // needs both version 2 and a known count; the other three rows expect the list request.
    void connectionChoosesTheRead_data()
    {
        QTest::addColumn<bool>("version1");
        QTest::addColumn<int>("knownCount");
        QTest::addColumn<bool>("byName");
        QTest::newRow("first connection") << false << 0 << false;
        QTest::newRow("count known") << false << 90 << true;
        QTest::newRow("version 1, count known") << true << 90 << false;
        QTest::newRow("version 1, first connection") << true << 0 << false;
    }
    void connectionChoosesTheRead()
    {
        QFETCH(bool, version1);
        QFETCH(int, knownCount);
        QFETCH(bool, byName);
        GimbalSession session;
        GimbalSession::Timings timings = fast();
        // Nothing here may time out: the requests counted are the first ones.
        timings.connectionTimeoutMs = 60000;
        timings.paramRequestMs = 60000;
        session.setTimings(timings);
        GimbalPeer peer(session);
        peer.setVersion1(version1);
        // A parameter value carries the total count, so sending one before the heartbeat teaches
        // the session 90 while it is still unconnected. With 0 nothing is sent and the count stays
        // unknown.
        if (knownCount)
            peer.paramValue(5, 1.0f, knownCount);
        peer.heartbeat();
        QCOMPARE(session.isMavlinkV1Protocol(), version1);
        QCOMPARE(session.loadingParamsProcessing(), byName);
        QVERIFY(peer.drain());
        QCOMPARE(peer.countWithId(mavlink::ParamRequestList::kId), byName ? 0 : 1);
        // Unanswered, a name-by-name read has its window of requests out, from index 0.
        const QVector<SentFrame> reads = peer.sentWithId(mavlink::ParamRequestRead::kId);
        // The count of 90 in the data rows must not be smaller than the window, or the requests
        // would run out before filling it.
        QCOMPARE(reads.size(), byName ? ParamRequestQueue::kDefaultWindow : 0);
        for (int i = 0; i < reads.size(); ++i)
            QCOMPARE(int(mavlink::ParamRequestRead::unpack(reads.at(i).msg).param_index), i);
        if (version1) {
            const mavlink_message_t list = peer.sentWithId(mavlink::ParamRequestList::kId).first().msg;
            QVERIFY(list.isVersion1());
            // Fixed addressing: the tool's own system id and the gimbal component.
            const auto request = mavlink::ParamRequestList::unpack(list);
            QCOMPARE(int(request.target_system), 240);
            QCOMPARE(int(request.target_component), 154);
        }

        // resetParamLength makes the next connection read with the list again.
        session.resetParamLength();
        peer.clearSent();
        // Declares the connection directly, without a heartbeat, and this alone starts the read.
        // For the row that read by name before, the list request shows that the count was
        // forgotten.
        session.setIsSystemConnected(true);
        QVERIFY(peer.drain());
        QCOMPARE(peer.countWithId(mavlink::ParamRequestList::kId), 1);
    }

    // Reports from a link and heartbeats both move the same connected state: a lost link ends it
    // at once without waiting for the timeout, and either a heartbeat or a connected link brings
    // it back.
    void linkReportStartsTheConnectionAfresh()
    {
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        QSignalSpy connected(&session, &GimbalSession::isSystemConnectedChanged);
        peer.heartbeat();
        session.updateSocketConnectionStatus(false);
        QVERIFY(!session.isSystemConnected());
        QCOMPARE(connected.last().first().toBool(), false);

        // Heartbeats still coming (over the other link) connect it again.
        peer.heartbeat();
        QVERIFY(session.isSystemConnected());
        QCOMPARE(connected.last().first().toBool(), true);
        session.updateSocketConnectionStatus(false);
        QVERIFY(!session.isSystemConnected());

        // A link reporting connected declares the session connected and reads.
        peer.clearSent();
        session.updateSocketConnectionStatus(true);
        QVERIFY(session.isSystemConnected());
        // No heartbeat was sent since the link went down, so this read comes from the link report
        // alone.
        QVERIFY(peer.waitForCount(mavlink::ParamRequestList::kId, 1));
    }

    void version1HeartbeatSwitchesFramingOnce()
    {
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        QSignalSpy versionSpy(&session, &GimbalSession::isMavlinkV1ProtocolChanged);
        session.requestHeartbeatStream();
        peer.sendBytes(ReferenceFrames::instance().bytes("gimbal heartbeat v1 framing"));
        QVERIFY(session.isMavlinkV1Protocol());
        // The detection itself, then the settle signal of the heartbeat.
        QCOMPARE(versionSpy.count(), 2);
        QCOMPARE(versionSpy.at(0).first().toBool(), true);
        QCOMPARE(versionSpy.at(1).first().toBool(), true);
        QVERIFY(peer.waitForCount(mavlink::ParamRequestList::kId, 1));
        // The first request after detection must already use the new framing.
        QVERIFY(peer.sentWithId(mavlink::ParamRequestList::kId).first().msg.isVersion1());
    }

    void identityPollingRepeatsUntilTheUniqueIdArrives()
    {
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        peer.heartbeat();
        QVERIFY(peer.drain());
        peer.clearSent();

        session.send_unique_device_id_request();
        QVERIFY(peer.waitForCount(mavlink::CommandLong::kId, 6));
        // With a poll every 150 ms a second cycle may already have begun, so the first six are cut
        // out before comparing.
        const QVector<SentFrame> first = peer.sentWithId(mavlink::CommandLong::kId).mid(0, 6);
        const QVector<Command> cycle = commandsOf(first);
        const QVector<QPair<int, float>> expected = {{31013, 0},   {31013, 0},   {31015, 255},
                                                     {31015, 254}, {31015, 253}, {31015, 252}};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(cycle.at(i).command, expected.at(i).first);
            QCOMPARE(cycle.at(i).param1, expected.at(i).second);
        }
        const ReferenceFrames &ref = ReferenceFrames::instance();
        QCOMPARE(payloadOf(first.at(0).msg), payloadOf(ref.message("unique device id request")));
        QCOMPARE(payloadOf(first.at(2).msg), payloadOf(ref.message("module info request imu")));

        // The timer repeats the cycle.
        QVERIFY(peer.waitForCount(mavlink::CommandLong::kId, 12));

        mavlink::ModuleInfo id;
        // The selector marks the answer as a unique id. The same message with another selector
        // describes a module and leaves the id empty, as moduleInformationAnswers checks.
        id.selector = mavlink::ModuleInfo::UniqueId;
        for (int i = 0; i < 6; ++i)
            id.uniqueId.w[i] = uint16_t(1000 * (i + 1));
        peer.moduleInfo(id);
        // The six 16-bit words are joined in order as decimal numbers: index 0 gives 1000 x 1,
        // index 5 gives 1000 x 6.
        QCOMPARE(session.gimbal()->lastUniqueId(), QStringLiteral("1000 - 2000 - 3000 - 4000 - 5000 - 6000"));

        // At most one further cycle, then silence.
        const int atAnswer = peer.countWithId(mavlink::CommandLong::kId);
        QVERIFY(TestEnv::waitTicks(150, 3)); // three poll periods
        QVERIFY(peer.drain());
        const int settled = peer.countWithId(mavlink::CommandLong::kId);
        QVERIFY2(settled - atAnswer <= 12, qPrintable(QString::number(settled - atAnswer)));
        QVERIFY(TestEnv::waitTicks(150, 3));
        // The first wait lets requests already on their way go out; it is the second, equally long
        // wait with an unchanged count that proves the polling has ended.
        QCOMPARE(peer.countWithId(mavlink::CommandLong::kId), settled);
    }

    // Stopping right after the request does not take back the first cycle: its six commands still
    // go out, and just the repeats are dropped.
    void stoppedPollingSendsNoFurtherCycle()
    {
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        session.send_unique_device_id_request();
        session.stop_is_uuid_got();
        QVERIFY(peer.waitForCount(mavlink::CommandLong::kId, 6));
        QVERIFY(peer.drain());
        QVERIFY(TestEnv::waitTicks(150, 3)); // three poll periods
        QCOMPARE(peer.countWithId(mavlink::CommandLong::kId), 6);
    }

    void version1IdentityUsesTheLegacyRequest()
    {
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        // This heartbeat switches the session to version 1, which decides the form of the identity
        // request made below.
        peer.sendBytes(ReferenceFrames::instance().bytes("gimbal heartbeat v1 framing"));
        QVERIFY(peer.drain());
        peer.clearSent();
        session.send_unique_device_id_request();
        session.stop_is_uuid_got();
        QVERIFY(peer.waitForCount(mavlink::CommandLong::kId, 5));
        // The raw list holds one frame more than the five commands: the legacy request, which has
        // its own message id and is therefore not counted among them.
        QCOMPARE(peer.raw().size(), 6);
        // Legacy frame: version 1, component 140, its own CRC extra 205.
        const QByteArray legacy = peer.raw().first();
        const QByteArray reference = ReferenceFrames::instance().bytes("v1 unique device id request (157, comp 140)");
        QCOMPARE(legacy.size(), reference.size());
        QCOMPARE(uint8_t(legacy[0]), uint8_t(0xFE));
        // In version 1 framing, bytes 0 to 3 are the start mark, length, sequence and system id,
        // so bytes 4 to 6 are what the comment names. The sequence number in byte 2 is left
        // unchecked because it depends on what was sent before.
        QCOMPARE(legacy.mid(4, 3), reference.mid(4, 3)); // compid, msgid, payload
        QCOMPARE(uint8_t(legacy[3]), uint8_t(240));
        // The checksum is worked out from the frame itself, since it covers the sequence number.
        // It skips the start mark and takes the six bytes from length to payload, then the CRC
        // extra, and is stored low byte first in bytes 7 and 8.
        uint16_t crc = X25Crc::calculate(reinterpret_cast<const uint8_t *>(legacy.constData()) + 1, 6);
        X25Crc::accumulate(205, crc);
        QCOMPARE(uint8_t(legacy[7]), uint8_t(crc & 0xFF));
        QCOMPARE(uint8_t(legacy[8]), uint8_t(crc >> 8));
        for (const SentFrame &f : peer.sent())
            QVERIFY(f.msg.isVersion1());

        // The answer comes in message 158 while the gimbal speaks version 1.
        peer.sendBytes(ReferenceFrames::instance().bytes("v1 unique device id in 158"));
        QCOMPARE(session.gimbal()->lastUniqueId(), QStringLiteral("11 - 22 - 33 - 44 - 55 - 66"));
    }

    // Message 158 is read as a unique id under version 1 but as mount status under version 2, so
    // the same message number must not fill in an identity here.
    void mountStatusUnderVersion2IsNoIdentity()
    {
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        peer.heartbeat();
        peer.sendBytes(ReferenceFrames::instance().bytes("mount status encoders"));
        QCOMPARE(session.gimbal()->lastUniqueId(), QString());
    }

    void moduleInformationAnswers_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("module"); // 0 IMU, 1 tilt, 2 roll, 3 pan
        QTest::addColumn<QString>("info");
        QTest::newRow("imu") << 255 << 0 << "Version=513 Type=3 ID=77";
        QTest::newRow("tilt") << 254 << 1 << "ID 77 - Version 513 - Types 3";
        QTest::newRow("roll") << 253 << 2 << "ID 77 - Version 513 - Types 3";
        QTest::newRow("pan") << 252 << 3 << "ID 77 - Version 513 - Types 3";
        // Module -1 matches no index in the loop of the test, so all four modules are expected to
        // stay empty.
        QTest::newRow("unknown selector") << 200 << -1 << "";
    }
    void moduleInformationAnswers()
    {
        QFETCH(int, selector);
        QFETCH(int, module);
        QFETCH(QString, info);
        GimbalSession session;
        GimbalPeer peer(session);
        peer.heartbeat();
        mavlink::ModuleInfo answer;
        answer.module_id = 77;
        answer.version = 513;
        answer.type = 3;
        answer.selector = uint8_t(selector);
        answer.name = "ROLLMODULE"; // ten bytes: the name field holds eight
        peer.moduleInfo(answer);
        // Text and name per module, in module order.
        const QStringList modules = session.gimbal()->modules();
        // Four modules with two entries each, the text at 2 * i and the name at 2 * i + 1: tilt,
        // module 1, sits at 2 and 3.
        QCOMPARE(modules.size(), 8);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(modules.at(2 * i), i == module ? info : QString());
            QCOMPARE(modules.at(2 * i + 1), i == module ? QStringLiteral("ROLLMODU") : QString());
        }
        // Even the unknown selector must not be taken for a unique id answer.
        QCOMPARE(session.gimbal()->lastUniqueId(), QString());
    }

    void referenceModuleFrameDecodes()
    {
        GimbalSession session;
        GimbalPeer peer(session);
        peer.heartbeat();
        peer.sendBytes(ReferenceFrames::instance().bytes("auth key module info roll"));
        // Roll is module 2, so its text is at index 4 and its name at 5. The seven-letter name is
        // shorter than the field of eight and must come out without padding.
        QCOMPARE(session.gimbal()->modules().at(4), QStringLiteral("ID 77 - Version 513 - Types 3"));
        QCOMPARE(session.gimbal()->modules().at(5), QStringLiteral("ROLLMOD"));
    }

    void stopStatusStreamRequestStopsTheRequestedStreams()
    {
        GimbalSession session;
        GimbalSession::Timings timings = fast();
        timings.connectionTimeoutMs = 5000;
        session.setTimings(timings);
        GimbalPeer peer(session);
        // Before any stream was asked for there is nothing to stop.
        session.stopStatusStreamRequest();
        QVERIFY(TestEnv::waitTicks(10, 6)); // six send-queue periods
        QVERIFY(peer.sent().isEmpty());

        session.requestHeartbeatStream();
        peer.sendBytes(ReferenceFrames::instance().bytes("gimbal heartbeat v2"));
        // The parameter list leaves after the stream requests, so its arrival shows that all of
        // them have been sent and can be cleared without one turning up among the stops.
        QVERIFY(peer.waitForCount(mavlink::ParamRequestList::kId, 1));
        QVERIFY(peer.drain());
        // Kept from a start request so that the stops can be checked against the same target
        // without repeating the gimbal's ids here.
        const StreamRequest started = streamOf(peer.sentWithId(mavlink::RequestDataStream::kId).last().msg);
        peer.clearSent();

        // One stop per telemetry stream, addressed to the gimbal; its heartbeat keeps running.
        session.stopStatusStreamRequest();
        QVERIFY(peer.waitForCount(mavlink::RequestDataStream::kId, 6));
        // The streams started on connecting, in the same order but without the leading 0, which is
        // the heartbeat stream.
        const int expectedIds[] = {27, 30, 1, 65, 254, 158};
        const QVector<SentFrame> stops = peer.sentWithId(mavlink::RequestDataStream::kId);
        QCOMPARE(stops.size(), 6);
        for (int i = 0; i < 6; ++i) {
            const StreamRequest r = streamOf(stops.at(i).msg);
            QCOMPARE(r.id, expectedIds[i]);
            QCOMPARE(r.startStop, 0);
            QCOMPARE(r.targetSystem, started.targetSystem);
            QCOMPARE(r.targetComponent, started.targetComponent);
        }
    }
};

// Runs the tests under a QCoreApplication: the timers and signal spies need an event loop but no
// display.
QTEST_GUILESS_MAIN(SessionLifecycleTest)
#include "tst_sessionlifecycle.moc"
