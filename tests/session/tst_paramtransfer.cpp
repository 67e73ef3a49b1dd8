// Parameter transfer against a peer that answers with real frames: list and
// name-by-name reads, abandoned parameters, checked writes, profile writes
// and the tuning save.
#include "GimbalPeer.h"

#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Nothing in these tests may lose the connection by accident.
GimbalSession::Timings steady()
{
    // Sixty seconds is twice the longest single wait in these tests (30000 ms), so none of these
    // three timers comes due while a test waits. Fields not set here keep the session's real
    // values, which some tests rely on for their timing checks.
    GimbalSession::Timings t;
    t.heartbeatMs = 60000;
    t.connectionTimeoutMs = 60000;
    t.heartbeatStreamMs = 60000;
    return t;
}

// Starts from steady(), so the connection timers stay at a minute and only the request, write
// check and pair timers are shortened. Tests that measure real intervals must use steady()
// instead.
GimbalSession::Timings fast()
{
    GimbalSession::Timings t = steady();
    // Above the queue backlog of a connection (seven stream requests ahead of the
    // first read), so no request times out while its answer is on the way.
    t.paramRequestMs = 150;
    // Short enough that a test can sit through several checks; a test that counts writes exactly
    // raises it again, as profileEdgeCases does.
    t.writeCheckMs = 30;
    t.profilePairMs = 5;
    return t;
}

// Answers every read request (asynchronously, as a link would) from a value
// table; indexes in `silent` never answer.
struct Responder
{
    // Takes the peer by reference and does nothing else; no request is answered until install() is
    // called.
    explicit Responder(GimbalPeer &p)
        : peer(p)
    {
    }
    // Not owned. The peer must outlive the responder's use, and the responder must stay in place
    // while frames arrive, because the installed handler works through `this`.
    GimbalPeer &peer;
    // Sent along with each answer and echo as the parameter count. Lowering it, for example to 3,
    // plays a gimbal with a shorter table.
    int count = 90;
    QSet<int> silent;
    std::function<float(int)> value = [](int index) { return float(index); };
    // Requests for silent indexes are recorded too, so a test can count how often an unanswered
    // parameter was asked for.
    QVector<int> asked; // param_index of every read request, in order

    // When set, writes are taken and echoed; read answers give them before `value`.
    bool takesWrites = false;
    // Keyed by parameter index and filled only when a write is delivered, so it shows what the
    // gimbal has taken rather than what the session has sent.
    QHash<int, float> held;
    // Names whose next write is lost on the way (once each).
    QSet<QString> loseOnce;

    // Replaces the peer's frame handler. A test that wants to add to it must copy the old handler
    // first and call it from the new one. The fields are read when a frame arrives, so `silent` or
    // `count` can still be changed after this call.
    void install()
    {
        peer.onFrame = [this](const mavlink_message_t &m) {
            if (m.msgid == mavlink::ParamSet::kId && takesWrites) {
                // Taken and echoed when the link delivers it, as a gimbal does.
                const mavlink::ParamSet set = mavlink::ParamSet::unpack(m);
                // This is the name as it came over the wire, at most 16 bytes, so entries in
                // `loseOnce` must be in that form to match.
                const QString name = QString::fromUtf8(mavlink::text(set.param_id));
                const int index = ParameterTable::indexOf(name);
                // QSet::remove() returns true only when the name was present. The first write of a
                // listed name is therefore dropped and its entry used up, and the next write of
                // the same name goes through.
                if (index < 0 || loseOnce.remove(name))
                    return;
                // The frame is only borrowed for this call, so the deferred step below captures
                // copies of the index and value.
                const float v = set.param_value;
                // Storing and echoing happen in one deferred step, so a confirmed write is already
                // in `held` when the session sees the echo.
                peer.later([this, index, v] {
                    held.insert(index, v);
                    peer.paramValue(index, v, count);
                });
                return;
            }
            // With `takesWrites` off, a PARAM_SET also ends here: it is neither stored nor echoed.
            if (m.msgid != mavlink::ParamRequestRead::kId)
                return;
            const int index = mavlink::ParamRequestRead::unpack(m).param_index;
            // Recorded before the silence check, otherwise the request counts for silent
            // parameters would stay at zero.
            asked.append(index);
            if (index < 0 || silent.contains(index))
                return;
            // The value is looked up at delivery, not when the request came in. If 7 was written
            // to index 2 in the meantime, the answer is 7 and not the 2 that the default `value`
            // gives.
            peer.later([this, index] { peer.paramValue(index, held.value(index, value(index)), count); });
        };
    }
};

// Keeps sending order and repeats, so a parameter asked for six times appears six times. Names are
// in their wire form, cut to 16 bytes.
QStringList names(const QVector<SentFrame> &frames)
{
    QStringList out;
    for (const SentFrame &f : frames)
        out.append(paramIdOf(f.msg));
    return out;
}

// What the model holds for a parameter as the gimbal sent it; invalid before any value.
QVariant held(GimbalSession &session, const char *name)
{
    // raw() keeps the fraction, unlike the session's paramValue(): for a received 40.7 this gives
    // 40.7f while paramValue() gives 40. An unknown name and a parameter without a value both give
    // an invalid QVariant.
    const GimbalParameter *p = session.gimbal()->param(QLatin1String(name));
    return p && p->hasValue() ? QVariant(p->raw()) : QVariant();
}

} // namespace

// Each test builds its own session and peer, so no parameter values or queues carry over; only the
// reference frames are shared. A slot ending in _data supplies the rows for the slot of the same
// name, which then runs once per row.
class ParamTransferTest : public QObject
{
    Q_OBJECT
private slots:
    // When initTestCase() fails, Qt Test runs none of the other tests, so no test has to check for
    // the reference frames itself.
    void initTestCase() { QVERIFY(ReferenceFrames::instance().loaded()); }

    void referenceParamValuesLand()
    {
        GimbalSession session;
        session.setTimings(steady());
        GimbalPeer peer(session);
        QSignalSpy received(&session, &GimbalSession::paramReceive);
        QSignalSpy ready(&session, &GimbalSession::paramsReadyToSetChanged);
        const ReferenceFrames &ref = ReferenceFrames::instance();

        // The values below are pushed in by hand, so the test does not depend on when this request
        // actually leaves.
        session.requestAllParams(); // a list read, answered below
        peer.sendBytes(ref.bytes("param value PITCH_P 40.7 index 2 of 90"));
        QCOMPARE(held(session, "PITCH_P"), QVariant(40.7f));
        // The session's own list holds the whole-number form, 40.7 cut to 40, while the model
        // above keeps 40.7.
        QCOMPARE(session.paramValue(2), 40);
        QCOMPARE(session.paramCount(), 90);
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first(), (QList<QVariant>{2, 90}));
        // One value of 90 is in, so the ready state must not have changed yet.
        QCOMPARE(ready.count(), 0);

        // The last index alone does not end a list read while others are missing.
        peer.sendBytes(ref.bytes("param value MOUNTING_MODE index 89 (last)"));
        QCOMPARE(held(session, "MOUNTING_MODE"), QVariant(1.0f));
        QCOMPARE(ready.count(), 0);
        // Indexes 2 and 89 are in. Progress is the number of different indexes received, not the
        // highest one seen.
        QCOMPARE(session.paramsReceived(), 2);
        QVERIFY(!session.paramsReadyToSet());

        // The index decides, not the name that comes with it.
        peer.paramValue(2, 12.0f, 90, "ROLL_P");
        // The frame carried index 2 with the name ROLL_P. The value lands on PITCH_P, the table's
        // entry 2, and ROLL_P stays without a value.
        QCOMPARE(held(session, "PITCH_P"), QVariant(12.0f));
        QCOMPARE(held(session, "ROLL_P"), QVariant());

        // Every index in: ready, without having been loading.
        for (int i = 0; i < 89; ++i)
            if (i != 2)
                peer.paramValue(i, 0.0f);
        // The loop adds 88 indexes (0 to 88 without 2), which with 2 and 89 from before makes 90.
        // The change is signalled once, although index 2 was received twice.
        QCOMPARE(ready.count(), 1);
        QVERIFY(session.paramsReadyToSet());
        QVERIFY(!session.loadingParamsProcessing());
        QCOMPARE(session.paramsReceived(), 90);
    }

    void badParamValues_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<float>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("storedCount");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // A refused frame must not leave its count behind either, so the stored count stays 0 in
        // the rows that are not accepted.
        QTest::newRow("count 1") << 0 << 1 << 7.0f << false << 0;
        QTest::newRow("count 0") << 0 << 0 << 7.0f << false << 0;
        // The table's valid indexes are 0 to 89. Index 90 is refused even though the frame's own
        // count of 91 would allow it.
        QTest::newRow("index 90") << 90 << 91 << 7.0f << false << 0;
        QTest::newRow("index 65535 (minus one)") << 65535 << 90 << 7.0f << false << 0;
        // A count above the table size does not make the frame invalid: the value is taken and the
        // count is stored as 90.
        QTest::newRow("count 65535 is capped") << 0 << 65535 << 7.0f << true << 90;
        QTest::newRow("count 200 is capped") << 0 << 200 << 7.0f << true << 90;
        QTest::newRow("NaN") << 0 << 90 << nan << false << 0;
        QTest::newRow("infinity") << 0 << 90 << inf << false << 0;
        QTest::newRow("minus infinity") << 0 << 90 << -inf << false << 0;
        // Just under the largest float (about 3.4e38) but far beyond an int. The value must be
        // kept as it is, and its whole-number form must be whatever ParameterTable::truncate()
        // makes of it.
        QTest::newRow("huge but finite") << 0 << 90 << 3e38f << true << 90;
    }
    void badParamValues()
    {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(float, value);
        QFETCH(bool, accepted);
        QFETCH(int, storedCount);
        GimbalSession session;
        GimbalPeer peer(session);
        QSignalSpy done(&session, &GimbalSession::updatedAParamDone);
        QSignalSpy received(&session, &GimbalSession::paramReceive);
        // No heartbeat or read request comes first: a valid value is taken even when the session
        // did not ask for it.
        peer.paramValue(index, value, count);
        QCOMPARE(session.paramCount(), storedCount);
        QCOMPARE(done.count(), accepted ? 1 : 0);
        QCOMPARE(received.count(), accepted ? 1 : 0);
        if (accepted) {
            // The accepted rows all use index 0, which is VERSION_X.
            QCOMPARE(held(session, "VERSION_X"), QVariant(value));
            QCOMPARE(session.paramValue(0), ParameterTable::truncate(value));
        } else {
            // Checks the whole table rather than the row's index, because an out-of-range index
            // such as 65535 could otherwise have landed in some other entry unnoticed.
            for (int i = 0; i < ParameterTable::kCount; ++i)
                QVERIFY2(!session.gimbal()->paramAt(i)->hasValue(), qPrintable(ParameterTable::nameAt(i)));
            // Zero is also what a parameter without a value reads as here, which is why the model
            // is checked for hasValue() as well.
            QCOMPARE(session.paramValue(0), 0);
        }
    }

    // The same rule as the "count 1" row above, but with the bytes of a reference frame instead of
    // one built by the peer.
    void referenceCountOneFrameIsIgnored()
    {
        GimbalSession session;
        GimbalPeer peer(session);
        QSignalSpy done(&session, &GimbalSession::updatedAParamDone);
        peer.sendBytes(ReferenceFrames::instance().bytes("param value count 1 (ignored)"));
        QCOMPARE(done.count(), 0);
        QCOMPARE(held(session, "VERSION_X"), QVariant());
    }

    void nameByNameReadAsksEveryIndexInOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("asked");
        QTest::newRow("90 parameters") << 90 << 90;
        // With a count of 70 only indexes 0 to 68 are asked for, and the read still has to end
        // ready. The rows for 90 and 12 show that other counts are asked for in full.
        QTest::newRow("70 parameters: the last is left out") << 70 << 69;
        QTest::newRow("12 parameters") << 12 << 12;
    }
    void nameByNameReadAsksEveryIndexInOrder()
    {
        QFETCH(int, count);
        QFETCH(int, asked);
        GimbalSession session;
        session.setTimings(steady());
        GimbalPeer peer(session);
        Responder responder(peer);
        responder.count = count;
        responder.install();
        QSignalSpy ready(&session, &GimbalSession::paramsReadyToSetChanged);
        QSignalSpy loading(&session, &GimbalSession::loadingParamsProcessingChanged);

        // Knowing the count is what lets the heartbeat start a name-by-name read. Without it the
        // session falls back to the list, as unknownCountFallsBackToTheList() shows.
        peer.paramValue(5, 1.0f, count); // a count known from before
        peer.heartbeat();
        // Checked before the event loop runs, so the read must have begun inside the heartbeat's
        // handling.
        QVERIFY(session.loadingParamsProcessing());
        QVERIFY(QTest::qWaitFor([&] { return session.paramsReadyToSet(); }, 5000));

        QVector<int> expected;
        for (int i = 0; i < asked; ++i)
            expected.append(i);
        // Comparing the full sequence covers order, gaps and repeats at once: one request too many
        // would fail as surely as a missing one.
        QCOMPARE(responder.asked, expected);
        const QVector<SentFrame> reads = peer.sentWithId(mavlink::ParamRequestRead::kId);
        // Each request carries both the index and the name; table names longer than 16 characters
        // are compared by their first 16.
        for (int i = 0; i < reads.size(); ++i)
            QCOMPARE(paramIdOf(reads.at(i).msg), ParameterTable::nameAt(i).left(16));
        QVERIFY(!session.loadingParamsProcessing());
        QCOMPARE(loading.last().first().toBool(), false);
        // The ready state is signalled as false when the read begins and as true when it ends.
        QCOMPARE(ready.first().first().toBool(), false);
        QCOMPARE(ready.last().first().toBool(), true);
        // This counts requests that were given up; every parameter answered, so it stays at 0.
        QCOMPARE(session.getLoadingParamStatus(), 0);
        QCOMPARE(session.paramCount(), count);
        QCOMPARE(peer.countWithId(mavlink::ParamRequestList::kId), 0);
    }

    void nameByNameReadNeedsAConnection()
    {
        GimbalSession session;
        GimbalPeer peer(session);
        // The count is known, so the missing connection is the only thing that keeps the read from
        // starting.
        peer.paramValue(5, 1.0f, 90);
        session.requestAllParams_mav2();
        QVERIFY(!session.loadingParamsProcessing());
        // The spy only sees frames sent from here on; the check of peer.sent() below also covers
        // anything sent during the call itself.
        QSignalSpy sent(&session, &GimbalSession::messageReadyToSendToLink);
        QVERIFY(!sent.wait(50));
        QVERIFY(peer.sent().isEmpty());
    }

    void unknownCountFallsBackToTheList()
    {
        GimbalSession session;
        session.setTimings(steady());
        GimbalPeer peer(session);
        peer.heartbeat();
        QVERIFY(peer.drain());
        // Drops the frames sent on connecting, so the list request counted below can only come
        // from the call that follows.
        peer.clearSent();
        session.requestAllParams_mav2();
        QVERIFY(session.loadingParamsProcessing());
        QVERIFY(peer.waitForCount(mavlink::ParamRequestList::kId, 1));
        // The list answers end the load at the last index, not before.
        for (int i = 0; i < 89; ++i)
            peer.paramValue(i, 1.0f, 90);
        // 89 of 90 values are in, which must still count as loading.
        QVERIFY(session.loadingParamsProcessing());
        QVERIFY(!session.paramsReadyToSet());
        peer.paramValue(89, 1.0f, 90);
        QVERIFY(session.paramsReadyToSet());
        QVERIFY(!session.loadingParamsProcessing());
    }

    // At the real interval: a name that never answers is asked six times, then
    // given up; the names after it do not wait for it.
    void silentNameIsAskedSixTimesWhileTheOthersGoOn()
    {
        // steady() leaves paramRequestMs alone, so the real request interval applies to the gaps
        // measured below.
        GimbalSession session; // real 500 ms request timeout
        session.setTimings(steady());
        GimbalPeer peer(session);
        QVERIFY(connectAndLoad(session, peer));
        Responder responder(peer);
        responder.silent = {ParameterTable::indexOf("ROLL_P")};
        responder.install();
        // Taken as a starting point, so the test checks for one more abandoned request and does
        // not depend on what the load before it counted.
        const int abandonedBefore = session.getLoadingParamStatus();

        session.addParamIndexToQueue("PITCH_P");
        session.addParamIndexToQueue("ROLL_P");
        session.addParamIndexToQueue("YAW_P");
        session.startSendParamRequest();
        // Six requests about 500 ms apart take around 3 seconds including the last wait, so 10
        // seconds leaves room for a slow machine.
        QVERIFY(QTest::qWaitFor([&] { return session.getLoadingParamStatus() == abandonedBefore + 1; }, 10000));
        QVERIFY(peer.drain());

        const QVector<SentFrame> reads = peer.sentWithId(mavlink::ParamRequestRead::kId);
        QStringList asked = names(reads);
        // ROLL_P is asked for once in its turn and five more times after YAW_P, six in all.
        // PITCH_P and YAW_P are answered and never repeated.
        QCOMPARE(asked, (QStringList{"PITCH_P", "ROLL_P", "YAW_P", "ROLL_P", "ROLL_P", "ROLL_P", "ROLL_P", "ROLL_P"}));
        const int yaw = ParameterTable::indexOf("YAW_P");
        // The responder's default value for a parameter is its index, so this shows that YAW_P's
        // answer was stored while ROLL_P was still outstanding.
        QCOMPARE(session.paramValue(yaw), yaw);
        // YAW_P's answer showed ROLL_P's lost at once; after that nothing else
        // answers, so each further request waits out the interval.
        for (int i = 4; i < reads.size(); ++i) {
            // Request 3 is the early repeat set off by YAW_P's answer, so the first timed gap is
            // from request 3 to request 4. The range around 500 ms allows for coarse timers below
            // and a loaded machine above.
            const qint64 gap = reads.at(i).atMs - reads.at(i - 1).atMs;
            QVERIFY2(gap >= 450 && gap <= 1500, qPrintable(QStringLiteral("request %1: %2 ms").arg(i).arg(gap)));
        }
    }

    // A read that cannot have every value after its passes over the missing
    // names says so, and is not reported ready.
    void readWithSilentParametersIsReportedIncomplete_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("silent");
        QTest::newRow("last parameter silent") << 90 << QList<int>{89};
        QTest::newRow("middle parameter silent") << 90 << QList<int>{40};
        QTest::newRow("first and last silent") << 90 << QList<int>{0, 89};
        // Three parameters, all silent: the read must also end when not a single answer arrives.
        QTest::newRow("nothing answers") << 3 << QList<int>{0, 1, 2};
    }
    void readWithSilentParametersIsReportedIncomplete()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, silent);
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        Responder responder(peer);
        responder.count = count;
        // The silent indexes come from the row as a list to keep their order for the check of
        // missingParams(); the responder only needs to look them up.
        responder.silent = QSet<int>(silent.begin(), silent.end());
        // DIR_MOTOR_ROLL 1 and a JOY_AXIS request flag: corrected only after a complete read.
        responder.value = [](int index) {
            if (index == ParameterTable::kDirMotorRoll)
                return 1.0f;
            if (index == ParameterTable::kJoyAxis)
                return float(0x85);
            return float(index);
        };
        responder.install();
        QSignalSpy failed(&session, &GimbalSession::paramLoadFailedChanged);

        // Makes the count known so that the heartbeat starts the name-by-name read. In the row
        // with count 3, index 5 lies outside that count and must not add to the received number,
        // which is expected to be 0.
        peer.paramValue(5, 1.0f, count);
        peer.heartbeat();
        // A silent parameter costs 18 requests at 150 ms, about 2.7 seconds. With three of them
        // that is about 8 seconds, well inside the limit.
        QVERIFY(QTest::qWaitFor([&] { return session.paramLoadFailed(); }, 30000));
        QVERIFY(peer.drain());
        QCOMPARE(failed.count(), 1);
        QVERIFY(!session.paramsReadyToSet());
        QVERIFY(!session.loadingParamsProcessing());
        QStringList missing;
        for (int index : silent)
            missing.append(ParameterTable::nameAt(index));
        // Missing names are expected in index order, which is the order in which the rows list
        // them.
        QCOMPARE(session.missingParams(), missing);
        QCOMPARE(session.paramsReceived(), count - silent.size());
        QCOMPARE(session.paramsExpected(), count);
        // Three passes of six requests each, then given up.
        QCOMPARE(session.getLoadingParamStatus(), 3 * silent.size());
        for (int index : silent)
            QCOMPARE(responder.asked.count(index), 18);
        // The two values set up above would call for a correcting write. None may go out, because
        // the read never became complete.
        QCOMPARE(peer.countWithId(mavlink::ParamSet::kId), 0);

        // The next read starts clean and ends ready once every value comes.
        responder.silent.clear();
        // The responder looks at `silent` on every request, so clearing it is enough to make it
        // answer. The failed state has to be gone as soon as this call returns.
        session.requestAllParams_mav2();
        QVERIFY(!session.paramLoadFailed());
        QVERIFY(QTest::qWaitFor([&] { return session.paramsReadyToSet(); }, 10000));
        QCOMPARE(session.paramsReceived(), count);
    }

    // A repeated answer must not move the read on: the wait for the last,
    // silent name runs its full course.
    void repeatedAnswerDoesNotCutTheLastRequestShort()
    {
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        QVERIFY(connectAndLoad(session, peer));
        Responder responder(peer);
        responder.count = 3;
        responder.silent = {2};
        responder.install();
        // Copies the responder's handler so that the wrapper below can call it; assigning the
        // wrapper replaces the one install() set.
        auto forward = peer.onFrame;
        peer.onFrame = [&](const mavlink_message_t &m) {
            // The normal answer is scheduled first and the duplicate after it, so the second frame
            // arrives when index 0 is no longer being waited for.
            forward(m);
            if (m.msgid == mavlink::ParamRequestRead::kId && mavlink::ParamRequestRead::unpack(m).param_index == 0)
                peer.later([&] { peer.paramValue(0, 0.0f, 3); });
        };
        peer.paramValue(5, 1.0f, 3);
        session.requestAllParams_mav2();
        QVERIFY(QTest::qWaitFor([&] { return session.paramLoadFailed(); }, 10000));
        QVERIFY(peer.drain());
        QCOMPARE(responder.asked.count(0), 1);
        QCOMPARE(responder.asked.count(1), 1);
        // The full three passes of six requests. If the repeated answer for index 0 counted as
        // progress, the requests for index 2 would not run their normal course.
        QCOMPARE(responder.asked.count(2), 18);
        QCOMPARE(session.missingParams(), QStringList{ParameterTable::nameAt(2)});
    }

    // The gimbal's echo of the PARAM_SET confirms it (whole numbers compared);
    // nothing is read back.
    void checkedWriteConfirmedByItsEcho()
    {
        GimbalSession session;
        session.setTimings(steady());
        GimbalPeer peer(session);
        QVERIFY(connectAndLoad(session, peer));
        const ReferenceFrames &ref = ReferenceFrames::instance();
        peer.onFrame = [&](const mavlink_message_t &m) {
            // Answers the write of 40 with 40.7. The write still counts as confirmed, because 40.7
            // cut to a whole number is 40.
            if (m.msgid == mavlink::ParamSet::kId)
                peer.later([&] { peer.sendBytes(ref.bytes("param value PITCH_P 40.7 index 2 of 90")); });
        };
        QSignalSpy status(&session, &GimbalSession::writeParamStatusChanged);
        QSignalSpy ended(&session, &GimbalSession::writeParamEnded);
        session.sendDataToBoard("PITCH_P", 40, true);

        // The write leaves at once, not through the queue.
        QCOMPARE(peer.raw().size(), 1);
        // Compared before the event loop has run, so the frame must have gone out inside
        // sendDataToBoard().
        QCOMPARE(payloadOf(peer.sent().first().msg), payloadOf(ref.message("param set PITCH_P 40")));
        // The first signal, with false, marks the write as pending; the second, with true, comes
        // when the echo has confirmed it.
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.first(), (QList<QVariant>{false, QStringLiteral("PITCH_P")}));

        QTRY_COMPARE_WITH_TIMEOUT(status.count(), 2, TestEnv::kSettleMs);
        QCOMPARE(status.last(), (QList<QVariant>{true, QStringLiteral("PITCH_P")}));
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().at(1).toBool(), true);
        QCOMPARE(session.gimbal()->param("PITCH_P")->state(), GimbalParameter::InStep);
        QCOMPARE(peer.countWithId(mavlink::ParamRequestRead::kId), 0);
        QCOMPARE(peer.countWithId(mavlink::ParamSet::kId), 1);
    }

    // Two writes close together: each is confirmed by its own echo.
    void eachCheckedWriteIsConfirmedOnItsOwn()
    {
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        QVERIFY(connectAndLoad(session, peer));
        Responder responder(peer);
        responder.takesWrites = true;
        responder.install();
        QSignalSpy status(&session, &GimbalSession::writeParamStatusChanged);
        session.sendDataToBoard("PITCH_P", 7, true);
        session.sendDataToBoard("ROLL_P", 8, true);
        // Four signals for two writes: one pending and one confirmed for each.
        QTRY_COMPARE_WITH_TIMEOUT(status.count(), 4, TestEnv::kSettleMs);
        QStringList confirmed;
        for (const auto &args : status)
            if (args.at(0).toBool())
                confirmed.append(args.at(1).toString());
        // The order of the confirmations is not part of what is tested, so the names are sorted
        // before comparing.
        confirmed.sort();
        QCOMPARE(confirmed, (QStringList{"PITCH_P", "ROLL_P"}));
        // Exactly two frames, so neither write was repeated, even with the short check interval of
        // fast().
        QCOMPARE(peer.countWithId(mavlink::ParamSet::kId), 2);
    }

    void refusedWrites_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<float>("value");
        QTest::newRow("before a complete read") << false << 4.0f;
        QTest::newRow("NaN") << true << std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("infinity") << true << std::numeric_limits<float>::infinity();
    }
    void refusedWrites()
    {
        QFETCH(bool, ready);
        QFETCH(float, value);
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        peer.heartbeat();
        // The heartbeat alone makes the connection; the values from listRest() are what complete
        // the read. The first row leaves them out, so its refusal comes from the incomplete read
        // and not from a missing connection.
        if (ready)
            peer.listRest();
        QVERIFY(peer.drain());
        peer.clearSent();
        QSignalSpy status(&session, &GimbalSession::writeParamStatusChanged);
        session.sendDataToBoard("PITCH_P", value, true);
        // Several confirmation intervals: no status, no write, no read-back.
        QVERIFY(!status.wait(150));
        QCOMPARE(peer.countWithId(mavlink::ParamSet::kId), 0);
        // Looks for this one name only, so reads of other parameters do not affect the result.
        QVERIFY(!names(peer.sentWithId(mavlink::ParamRequestRead::kId)).contains("PITCH_P"));
    }

    void namesOutsideTheTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("onWire");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("unknown name") << "NOT_A_PARAM"
                                      << "NOT_A_PARAM" << false;
        // The 21 letters A to U are cut to the first 16, A to P, on the wire.
        QTest::newRow("unknown name over 16 bytes") << "ABCDEFGHIJKLMNOPQRSTU"
                                                    << "ABCDEFGHIJKLMNOP" << false;
        // The table knows the full 18-character name, so the write can be confirmed although only
        // 16 characters of it are sent.
        QTest::newRow("known name over 16 bytes") << "GIMBAL_OVAN_OFFSET"
                                                  << "GIMBAL_OVAN_OFFS" << true;
    }
    void namesOutsideTheTable()
    {
        QFETCH(QString, name);
        QFETCH(QString, onWire);
        QFETCH(bool, confirmed);
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        QVERIFY(connectAndLoad(session, peer));
        // A gimbal echoes the names it has (by their first 16 bytes).
        peer.onFrame = [&](const mavlink_message_t &m) {
            if (m.msgid != mavlink::ParamSet::kId)
                return;
            // Looks up the row's full name, not the shortened one in the frame. Unknown names give
            // a negative index and get no echo.
            const int index = ParameterTable::indexOf(name);
            if (index >= 0)
                peer.later([&peer, index] { peer.paramValue(index, -3.0f); });
        };
        QSignalSpy status(&session, &GimbalSession::writeParamStatusChanged);
        session.sendDataToBoard(name, -3, true);
        if (confirmed)
            QTRY_COMPARE_WITH_TIMEOUT(status.count(), 2, TestEnv::kSettleMs);
        else
            QVERIFY(TestEnv::waitTicks(session.timings().writeEchoMs, 2)); // past an echo's wait
        QVERIFY(peer.drain());

        const QVector<SentFrame> sets = peer.sentWithId(mavlink::ParamSet::kId);
        // Unknown names have nothing to confirm against and are not sent again.
        QCOMPARE(sets.size(), 1);
        QCOMPARE(paramSetId(sets.first()), onWire);
        if (name == "GIMBAL_OVAN_OFFSET")
            QCOMPARE(payloadOf(sets.first().msg),
                     payloadOf(ReferenceFrames::instance().message("param set GIMBAL_OVAN_OFFSET (16 chars) -3")));
        // An unknown name gives no signal at all, not even the pending one.
        QCOMPARE(status.count(), confirmed ? 2 : 0);
    }

    void readRequestByName()
    {
        GimbalSession session;
        session.setTimings(steady());
        GimbalPeer peer(session);
        // Uses the reference heartbeat, because the payloads compared below also contain the ids
        // of the system and component addressed.
        peer.sendBytes(ReferenceFrames::instance().bytes("gimbal heartbeat v2"));
        QVERIFY(peer.drain());
        peer.clearSent();
        // A name outside the table is still sent as a request, and ahead of PITCH_P, as the order
        // of the two payloads shows.
        session.requestParamByPID("NOT_A_PARAM");
        session.requestParamByPID("PITCH_P");
        QVERIFY(peer.waitForCount(mavlink::ParamRequestRead::kId, 2));
        const QVector<SentFrame> reads = peer.sentWithId(mavlink::ParamRequestRead::kId);
        const ReferenceFrames &ref = ReferenceFrames::instance();
        QCOMPARE(payloadOf(reads.at(0).msg), payloadOf(ref.message("param request read absent name")));
        QCOMPARE(payloadOf(reads.at(1).msg), payloadOf(ref.message("param request read PITCH_P")));
    }

    void profileOfTenPairsTakesAboutOneSecond()
    {
        GimbalSession session; // real 100 ms per pair
        session.setTimings(steady());
        GimbalPeer peer(session);
        QVERIFY(connectAndLoad(session, peer));
        Responder responder(peer);
        responder.takesWrites = true;
        responder.install();
        QVariantList profile;
        QStringList expectedNames;
        for (int i = 0; i < 10; ++i) {
            const QString name = ParameterTable::nameAt(2 + i);
            expectedNames << name;
            // The values run from 0 to 13.5 in steps of 1.5, which a float holds exactly, so they
            // can be compared for equality after the trip through text and frame.
            profile << name << QString::number(i * 1.5); // the profile store hands over texts
        }
        QSignalSpy complete(&session, &GimbalSession::loadProfileComplete);
        QElapsedTimer clock;
        clock.start();
        session.processLoadDataToBoard(profile);
        QVERIFY(complete.wait(4000));
        const qint64 ms = clock.elapsed();
        // Ten pairs at 100 ms each come to about 1000 ms.
        QVERIFY2(ms >= 800 && ms <= 2000, qPrintable(QString::number(ms)));
        // The fallback of -1 marks a value that was never taken; 0 would not do, as it is the
        // first pair's real value.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(responder.held.value(2 + i, -1.0f), float(i * 1.5));

        const QVector<SentFrame> sets = peer.sentWithId(mavlink::ParamSet::kId);
        QCOMPARE(names(sets), expectedNames);
        for (int i = 0; i < sets.size(); ++i)
            QCOMPARE(paramSetValue(sets.at(i)), float(i * 1.5));
        // Ten writes have nine gaps between them, so first to last is about 900 ms, which is why
        // this range starts lower than the one for the whole load.
        const qint64 spread = sets.last().atMs - sets.first().atMs;
        QVERIFY2(spread >= 700 && spread <= 1800, qPrintable(QString::number(spread)));
        // The refresh follows the last pair.
        QVERIFY(peer.waitForCount(mavlink::ParamRequestList::kId, 1));
        QVERIFY(peer.sentWithId(mavlink::ParamRequestList::kId).first().atMs >= sets.last().atMs);
        QCOMPARE(complete.count(), 1);
    }

    void profileEdgeCases_data()
    {
        QTest::addColumn<QVariantList>("profile");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("empty, connected") << QVariantList{} << true << QStringList{};
        QTest::newRow("empty, disconnected") << QVariantList{} << false << QStringList{};
        // A name without a value is not a pair, so nothing is written, but the load still has to
        // end.
        QTest::newRow("single name") << QVariantList{"PITCH_P"} << true << QStringList{};
        QTest::newRow("odd length") << QVariantList{"PITCH_P", 10, "ROLL_P"} << true << QStringList{"PITCH_P"};
        // Only the pair with the unusable value is skipped; the one after it is still written.
        QTest::newRow("value that is no number")
            << QVariantList{"PITCH_P", "abc", "ROLL_P", "12.5"} << true << QStringList{"ROLL_P"};
        QTest::newRow("empty name") << QVariantList{"", 3, "YAW_P", 4.0} << true << QStringList{"YAW_P"};
        QTest::newRow("pairs while disconnected") << QVariantList{"PITCH_P", 1, "ROLL_P", 2} << false << QStringList{};
    }
    void profileEdgeCases()
    {
        QFETCH(QVariantList, profile);
        QFETCH(bool, connected);
        QFETCH(QStringList, written);
        GimbalSession session;
        GimbalSession::Timings timings = fast();
        timings.writeCheckMs = 60000; // no confirmation rewrites in the count
        session.setTimings(timings);
        GimbalPeer peer(session);
        QVERIFY(connectAndLoad(session, peer));
        Responder responder(peer);
        responder.takesWrites = true;
        responder.install();
        // The connection is dropped only after a full load, so the session has all its values and
        // the disconnection alone stops the writes.
        if (!connected)
            session.updateSocketConnectionStatus(false);
        QSignalSpy complete(&session, &GimbalSession::loadProfileComplete);
        session.processLoadDataToBoard(profile);
        // QSignalSpy::wait() only counts signals sent while it waits. The end must therefore come
        // after processLoadDataToBoard() has returned, even for an empty profile.
        QVERIFY(complete.wait(TestEnv::kSettleMs));
        QVERIFY(TestEnv::waitTicks(timings.profilePairMs, 20)); // twenty pair periods: no second end
        QVERIFY(peer.drain());
        QCOMPARE(complete.count(), 1);
        QCOMPARE(names(peer.sentWithId(mavlink::ParamSet::kId)), written);
        // The list is read again after every load made while connected, including those that wrote
        // nothing.
        QCOMPARE(peer.countWithId(mavlink::ParamRequestList::kId), connected ? 1 : 0);
    }

    // A busy machine holds the event loop for 10 to 30 ms at a time between
    // the ticks; the load must still end with every pair held by the gimbal,
    // also when one write is lost on the way, and say so only then.
    void profileUnderStalledLoopEndsHeldByTheGimbal_data()
    {
        QTest::addColumn<QString>("lost");
        QTest::newRow("stalls") << QString();
        QTest::newRow("stalls, an early write lost") << ParameterTable::nameAt(4);
        // The twelve pairs use indexes 2 to 13, so 2 + 11 is the last one. Its loss can only be
        // made good after the normal run of pairs is over.
        QTest::newRow("stalls, the last write lost") << ParameterTable::nameAt(2 + 11);
    }
    void profileUnderStalledLoopEndsHeldByTheGimbal()
    {
        QFETCH(QString, lost);
        GimbalSession session;
        GimbalSession::Timings timings = fast();
        // Close to the length of the stalls below, so that pair ticks regularly come due while the
        // loop is blocked.
        timings.profilePairMs = 20;
        session.setTimings(timings);
        GimbalPeer peer(session);
        QVERIFY(connectAndLoad(session, peer));
        Responder responder(peer);
        responder.takesWrites = true;
        if (!lost.isEmpty())
            responder.loseOnce.insert(lost);
        responder.install();

        QVariantList profile;
        for (int i = 0; i < 12; ++i)
            profile << ParameterTable::nameAt(2 + i) << QString::number(50 + i);
        int stall = 0;
        QTimer staller;
        staller.setInterval(3);
        // The sleep blocks the thread that runs both session and peer. Its length goes 10, 17, 24
        // ms and then repeats, since 7 times the counter modulo 21 gives 0, 7, 14.
        connect(&staller, &QTimer::timeout, [&stall] { QThread::msleep(10 + (stall++ * 7) % 21); });
        staller.start();

        // What the gimbal holds at the moment the load says it is done.
        QVector<float> atComplete;
        QStringList unconfirmed;
        connect(&session, &GimbalSession::loadProfileUnconfirmed, [&](const QStringList &n) { unconfirmed = n; });
        // Runs inside the signal itself, so the values are those held at that moment. Reading them
        // after the wait could hide a write that arrived too late.
        connect(&session, &GimbalSession::loadProfileComplete, [&] {
            for (int i = 0; i < 12; ++i)
                atComplete.append(responder.held.value(2 + i, -1.0f));
        });
        session.processLoadDataToBoard(profile);
        QVERIFY(QTest::qWaitFor([&] { return !atComplete.isEmpty(); }, TestEnv::kSettleMs));
        staller.stop();
        for (int i = 0; i < 12; ++i)
            QCOMPARE(atComplete.at(i), float(50 + i));
        // A write lost once must have been sent again and confirmed, so it does not belong among
        // the unconfirmed names.
        QVERIFY2(unconfirmed.isEmpty(), qPrintable(unconfirmed.join(' ')));
    }

    // A name the gimbal never takes is reported, and the load still ends.
    void profileNameNeverTakenIsReported()
    {
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        QVERIFY(connectAndLoad(session, peer));
        Responder responder(peer);
        responder.takesWrites = true;
        responder.install();
        const QString refused = ParameterTable::nameAt(3);
        // The old handler is copied into `forward` before the assignment replaces it, so the new
        // handler does not call itself. Writes of the refused name stop here without an echo;
        // everything else goes on to the responder.
        peer.onFrame = [&, forward = peer.onFrame](const mavlink_message_t &m) {
            if (m.msgid == mavlink::ParamSet::kId && paramIdOf(m) == refused)
                return;
            forward(m);
        };
        QSignalSpy unconfirmed(&session, &GimbalSession::loadProfileUnconfirmed);
        QSignalSpy complete(&session, &GimbalSession::loadProfileComplete);
        session.processLoadDataToBoard({ParameterTable::nameAt(2), "61", refused, "62"});
        QVERIFY(complete.wait(TestEnv::kSettleMs));
        QCOMPARE(unconfirmed.count(), 1);
        // Only the refused name is reported; the other pair was taken as usual.
        QCOMPARE(unconfirmed.first().first().toStringList(), QStringList{refused});
        QCOMPARE(responder.held.value(2, -1.0f), 61.0f);
        // It was written again before it was given up.
        QVERIFY(peer.countWithId(mavlink::ParamSet::kId) > 2);
    }

    // The tuning save sends the gimbal model's values in the catalogue's
    // order, in one burst, each only when it differs from the last save;
    // a value not read from the gimbal is left out, never replaced.
    void saveSendsTheModelsKnownValuesOnlyWhenChanged()
    {
        GimbalSession session;
        session.setTimings(steady());
        GimbalPeer peer(session);
        session.saveParamsToBoard(); // not connected: nothing
        QCOMPARE(peer.raw().size(), 0);
        peer.heartbeat();
        QVERIFY(peer.drain());
        peer.clearSent();
        session.saveParamsToBoard(); // nothing read yet
        QCOMPARE(peer.raw().size(), 0);

        const int pitchP = ParameterTable::indexOf("PITCH_P");
        const int yawChannel = ParameterTable::indexOf("SBUS_YAW_CHAN");
        // The two indexes passed here are the ones left without a value; both are absent from the
        // expected names below.
        peer.listRest({pitchP, yawChannel});
        QVERIFY(peer.drain());
        peer.clearSent();
        session.saveParamsToBoard();
        // Everything left during the call itself, unpaced.
        const QStringList first = names(peer.sent());
        const QStringList expected = {
            "ROLL_P",          "YAW_P",          "PITCH_FOLLOW",   "PITCH_FILTER",    "TILT_WINDOW",
            "ROLL_D",          "YAW_FOLLOW",     "YAW_FILTER",     "PAN_WINDOW",      "DIR_MOTOR_PITCH",
            "PITCH_POWER",     "ROLL_POWER",     "YAW_POWER",      "PITCH_I",         "DIR_MOTOR_ROLL",
            "GYROX_OFFSET",    "GYROY_OFFSET",   "GYROZ_OFFSET",   "ACCX_OFFSET",     "ACCY_OFFSET",
            "ACCZ_OFFSET",     "GYRO_TRUST",     "GYRO_LPF",       "SKIP_GYRO_CALIB", "YAW_I",
            "SBUS_PITCH_CHAN", "RC_PITCH_LPF",   "RC_PITCH_MODE",  "SBUS_ROLL_CHAN",  "RC_ROLL_LPF",
            "RC_ROLL_MODE",    "RC_YAW_LPF",     "RC_YAW_MODE",    "SBUS_MODE_CHAN",  "PITCH_D",
            "YAW_D",           "JOY_AXIS",       "TRAVEL_MIN_PIT", "TRAVEL_MAX_PIT",  "TRAVEL_MIN_ROLL",
            "TRAVEL_MAX_ROLL", "TRAVEL_MIN_YAW", "TRAVEL_MAX_YAW", "ROLL_FOLLOW",     "ROLL_FILTER"};
        QCOMPARE(first, expected);
        for (const SentFrame &f : peer.sent())
            QCOMPARE(f.msg.msgid, mavlink::ParamSet::kId);

        peer.clearSent();
        // Nothing has changed since the save above, so a second one has nothing to send.
        session.saveParamsToBoard();
        QCOMPARE(peer.raw().size(), 0);

        // The two missing values arrive, the gimbal changes one value by
        // itself, and the user edits another: those four go, nothing else.
        peer.paramValue(pitchP, 55);
        peer.paramValue(yawChannel, 2);
        peer.paramValue(ParameterTable::indexOf("ROLL_P"), 31);
        // Changes the value in the model only as far as this test relies on it; the frames are
        // cleared afterwards so that just those of the save are compared.
        QVERIFY(session.gimbal()->param("YAW_P")->write(44));
        QVERIFY(peer.drain());
        peer.clearSent();
        session.saveParamsToBoard();
        // The order is the catalogue's, not that of the changes: SBUS_YAW_CHAN was set second but
        // goes last.
        QCOMPARE(names(peer.sent()), (QStringList{"PITCH_P", "ROLL_P", "YAW_P", "SBUS_YAW_CHAN"}));
        QCOMPARE(paramSetValue(peer.sent().at(0)), 55.0f);
        QCOMPARE(paramSetValue(peer.sent().at(1)), 31.0f);
        QCOMPARE(paramSetValue(peer.sent().at(2)), 44.0f);
        QCOMPARE(paramSetValue(peer.sent().at(3)), 2.0f);
    }

    // The gimbal's own number goes out, not the screens' form of it, and bit
    // fields go whole: the remote-mode mapping beside the start-up flag, the
    // other joystick switches beside the reverse flags.
    void saveSendsTheGimbalsNumbers_data()
    {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<float>("held");
        QTest::newRow("channel counted from 0") << "SBUS_PITCH_CHAN" << 3.0f;
        // 0x1321 is 4897. A float holds whole numbers of this size exactly, so no bit is lost in
        // the frame.
        QTest::newRow("start-up flag and mapping") << "SKIP_GYRO_CALIB" << float(0x1321);
        // The two masks combine to 0x7D, or 125; the save must send all of these bits and not only
        // the ones it might deal with separately.
        QTest::newRow("joystick switches") << "JOY_AXIS" << float(0x7C | 0x01);
        QTest::newRow("negative offset") << "ACCZ_OFFSET" << -12.0f;
        QTest::newRow("float as it is") << "YAW_I" << 0.25f;
    }
    void saveSendsTheGimbalsNumbers()
    {
        QFETCH(QString, parameter);
        // Inside this test the name refers to the row's value and hides the helper function
        // held().
        QFETCH(float, held);
        GimbalSession session;
        session.setTimings(steady());
        GimbalPeer peer(session);
        QVERIFY(connectAndLoad(session, peer));
        // Comes after the full load and so replaces the value that was read there.
        peer.paramValue(ParameterTable::indexOf(parameter), held);
        QVERIFY(peer.drain());
        peer.clearSent();
        session.saveParamsToBoard();
        const QVector<SentFrame> sets = peer.sentWithId(mavlink::ParamSet::kId);
        // A first save sends the other known parameters as well, so the write is found by name
        // instead of by position.
        const int at = names(sets).indexOf(parameter);
        QVERIFY(at >= 0);
        QCOMPARE(paramSetValue(sets.at(at)), held);
    }
};

// Gives the tests an event loop without a GUI. The moc file has to be included below because the
// class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(ParamTransferTest)
#include "tst_paramtransfer.moc"
