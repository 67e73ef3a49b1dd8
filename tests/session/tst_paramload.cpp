// A full parameter read over a link that loses answers: the name-by-name
// read moves on only on the answer to its request, what a list lost is asked
// for by name, a read cut by a lost connection carries on, and nothing is
// written to a gimbal the session has not learned yet.
#include "GimbalPeer.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

GimbalSession::Timings fast()
{
    GimbalSession::Timings t;
    t.heartbeatMs = 60000;
    t.connectionTimeoutMs = 60000;
    t.heartbeatStreamMs = 60000;
    t.paramRequestMs = 150;
    t.writeCheckMs = 30;
    return t;
}

float valueOf(int index)
{
    return float(index * 2 + 1);
}

// Target system of the addressed messages the session sends; -1 for others.
int targetOf(const mavlink_message_t &m)
{
    switch (m.msgid) {
    case mavlink::ParamSet::kId:
        return mavlink::ParamSet::unpack(m).target_system;
    case mavlink::ParamRequestRead::kId:
        return mavlink::ParamRequestRead::unpack(m).target_system;
    case mavlink::ParamRequestList::kId:
        return mavlink::ParamRequestList::unpack(m).target_system;
    case mavlink::CommandLong::kId:
        return mavlink::CommandLong::unpack(m).target_system;
    case mavlink::RequestDataStream::kId:
        return mavlink::RequestDataStream::unpack(m).target_system;
    default:
        return -1;
    }
}

bool holdsPeerValues(const GimbalSession &session, int count = 90)
{
    for (int i = 0; i < count; ++i)
        if (session.paramValue(i) != int(valueOf(i)))
            return false;
    return true;
}

// A gimbal whose list answer loses the values of `lost` and that answers
// every name asked for; the indexes asked go to `asked`.
std::function<void(const mavlink_message_t &)> listLosing(GimbalPeer &peer, const QSet<int> &lost, QVector<int> &asked)
{
    return [&peer, lost, &asked](const mavlink_message_t &m) {
        if (m.msgid == mavlink::ParamRequestList::kId) {
            peer.later([&peer, lost] {
                for (int i = 0; i < 90; ++i)
                    if (!lost.contains(i))
                        peer.paramValue(i, valueOf(i));
            });
        } else if (m.msgid == mavlink::ParamRequestRead::kId) {
            const int index = mavlink::ParamRequestRead::unpack(m).param_index;
            asked.append(index);
            peer.later([&peer, index] { peer.paramValue(index, valueOf(index)); });
        }
    };
}

} // namespace

class ParamLoadTest : public QObject
{
    Q_OBJECT
private slots:

    // Every third request's first answer is lost, and a stray value of
    // another index (a list answer, a write's echo) arrives instead. The
    // request interval is far beyond the test's wait, so the read can only end
    // if the answers to later requests bring the lost names back at once; the
    // stray values must not count as answers to the requests.
    void lostAnswersAreAskedAgainOnLaterAnswers()
    {
        GimbalSession session;
        GimbalSession::Timings timings = fast();
        timings.paramRequestMs = 600000;
        session.setTimings(timings);
        GimbalPeer peer(session);
        QVector<int> asked;
        int mostOpen = 0;
        peer.onFrame = [&](const mavlink_message_t &m) {
            if (m.msgid != mavlink::ParamRequestRead::kId)
                return;
            const int index = mavlink::ParamRequestRead::unpack(m).param_index;
            const bool first = !asked.contains(index);
            asked.append(index);
            mostOpen = qMax(mostOpen, session.sendQueueLength());
            const int stray = (index + 45) % 90;
            peer.later([&peer, index, stray, first] {
                peer.paramValue(stray, valueOf(stray));
                if (!first || index % 3 != 0)
                    peer.paramValue(index, valueOf(index));
            });
        };
        peer.paramValue(5, 0.0f); // a count known from before
        peer.heartbeat();
        QVERIFY(session.loadingParamsProcessing());
        QVERIFY(QTest::qWaitFor([&] { return session.paramsReadyToSet(); }, 30000));
        QVERIFY(holdsPeerValues(session));
        QCOMPARE(session.paramsReceived(), 90);
        QVERIFY(!session.paramLoadFailed());
        // Every third index was asked twice; the stray values fill the upper
        // half, which is then not asked at all.
        for (int i = 0; i < 90; ++i)
            QCOMPARE(asked.count(i), i >= 45 ? 0 : i % 3 == 0 ? 2 : 1);
        // A lost name is asked again before names much further on.
        for (int i = 0; i < 45; i += 3) {
            const int again = asked.lastIndexOf(i);
            for (int j = 0; j < again; ++j)
                QVERIFY2(asked.at(j) <= i + ParamRequestQueue::kDefaultWindow,
                         qPrintable(QStringLiteral("%1 asked before %2 again").arg(asked.at(j)).arg(i)));
        }
        // The requests wait for a free wire instead of piling up in the queue.
        QVERIFY2(mostOpen <= 1, qPrintable(QString::number(mostOpen)));
    }

    // A name the gimbal answers only at its n-th request: the last request of a
    // pass waits its interval like every other, so an answer to it ends the
    // read instead of a next pass asking again at once or, after the third,
    // the read reported failed while the answer is on its way.
    void lastRequestOfAPassIsWaitedFor_data()
    {
        QTest::addColumn<int>("answeredAt");
        QTest::newRow("last of the first pass") << 6;
        QTest::newRow("last of the second pass") << 12;
        QTest::newRow("last of the third pass") << 18;
    }
    void lastRequestOfAPassIsWaitedFor()
    {
        QFETCH(int, answeredAt);
        const int late = 40;
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        QVector<int> asked;
        peer.onFrame = [&](const mavlink_message_t &m) {
            if (m.msgid != mavlink::ParamRequestRead::kId)
                return;
            const int index = mavlink::ParamRequestRead::unpack(m).param_index;
            asked.append(index);
            if (index != late || asked.count(late) == answeredAt)
                peer.later([&peer, index] { peer.paramValue(index, valueOf(index)); });
        };
        QSignalSpy failed(&session, &GimbalSession::paramLoadFailedChanged);
        peer.paramValue(5, 0.0f); // a count known from before: name by name
        peer.heartbeat();
        QVERIFY(QTest::qWaitFor([&] { return session.paramsReadyToSet() || session.paramLoadFailed(); }, 30000));
        QVERIFY2(!session.paramLoadFailed(), qPrintable(session.missingParams().join(' ')));
        QCOMPARE(failed.count(), 0);
        QVERIFY(holdsPeerValues(session));
        QVERIFY(peer.drain());
        QCOMPARE(asked.count(late), answeredAt);
    }

    // Answers to the requests of a read that ended may still be on their way
    // when the next one starts; they carry values from before it and must not
    // stand in for its own answers.
    void answersToAnEarlierReadDoNotCountInTheNext()
    {
        GimbalSession session;
        GimbalSession::Timings timings = fast();
        // The held answer is asked again on the next answer, not on the
        // interval; a long one keeps a busy machine from timing anything out.
        timings.paramRequestMs = 1000;
        session.setTimings(timings);
        GimbalPeer peer(session);
        QHash<int, float> held;
        for (int i = 0; i < 90; ++i)
            held.insert(i, valueOf(i));
        const int twice = 30;
        QVector<int> asked;
        QList<QPair<int, float>> owed; // answers held back, with the value when asked
        bool holdBack = false;
        peer.onFrame = [&](const mavlink_message_t &m) {
            if (m.msgid != mavlink::ParamRequestRead::kId)
                return;
            const int index = mavlink::ParamRequestRead::unpack(m).param_index;
            asked.append(index);
            const float value = held.value(index);
            if (index == twice && asked.count(twice) == 1) {
                holdBack = true; // the first answer comes late, after the second
                return;
            }
            if (holdBack && index == twice) {
                peer.later([&peer, index, value] { peer.paramValue(index, value); });
                owed.append({index, value}); // and the late one follows
                holdBack = false;
                return;
            }
            peer.later([&peer, index, value] { peer.paramValue(index, value); });
        };
        peer.paramValue(5, 0.0f);
        peer.heartbeat();
        QVERIFY(QTest::qWaitFor([&] { return session.paramsReadyToSet(); }, 30000));
        QCOMPARE(asked.count(twice), 2);
        QCOMPARE(owed.size(), 1);
        QVERIFY(peer.drain());

        // The gimbal's value changes, the tool reads again, and the late
        // answer with the old value arrives before the new read asks for it.
        held.insert(twice, 777.0f);
        asked.clear();
        session.requestAllParams_mav2();
        peer.paramValue(owed.first().first, owed.first().second);
        QVERIFY(QTest::qWaitFor([&] { return session.paramsReadyToSet(); }, 30000));
        QVERIFY(asked.contains(twice));
        QCOMPARE(session.paramValue(twice), 777);
    }

    void listThatLostValuesAsksForThemByName_data()
    {
        QTest::addColumn<QList<int>>("lost");
        QTest::newRow("one in the middle") << QList<int>{40};
        QTest::newRow("the last index") << QList<int>{89};
        QTest::newRow("first, middle and last") << QList<int>{0, 45, 89};
        QTest::newRow("a fifth") << QList<int>{1, 6, 11, 16, 21, 26, 31, 36, 41, 46, 51, 56, 61, 66, 71, 76, 81, 86};
    }
    void listThatLostValuesAsksForThemByName()
    {
        QFETCH(QList<int>, lost);
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        QVector<int> asked;
        peer.onFrame = listLosing(peer, QSet<int>(lost.begin(), lost.end()), asked);
        QSignalSpy progress(&session, &GimbalSession::paramsReceivedChanged);
        peer.heartbeat(); // first connection: the list
        QVERIFY(QTest::qWaitFor([&] { return session.paramsReadyToSet(); }, 10000));
        QVERIFY(holdsPeerValues(session));
        QCOMPARE(asked, QVector<int>(lost.begin(), lost.end()));
        QCOMPARE(session.paramsReceived(), 90);
        QCOMPARE(progress.last().first().toInt(), 90);
        QCOMPARE(peer.countWithId(mavlink::ParamRequestList::kId), 1);
    }

    // The list comes one value at a time: a value it skipped is asked for by
    // name as soon as a later one shows the gap, while the list goes on.
    void listGapIsAskedWhileTheListGoesOn()
    {
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        int listedWhenAsked = -1;
        int next = 0;
        std::function<void()> listNext = [&] {
            if (next >= 90)
                return;
            if (next != 10)
                peer.paramValue(next, valueOf(next));
            ++next;
            QTimer::singleShot(2, &session, listNext);
        };
        peer.onFrame = [&](const mavlink_message_t &m) {
            if (m.msgid == mavlink::ParamRequestList::kId) {
                peer.later(listNext);
            } else if (m.msgid == mavlink::ParamRequestRead::kId) {
                const int index = mavlink::ParamRequestRead::unpack(m).param_index;
                if (listedWhenAsked < 0)
                    listedWhenAsked = next;
                QCOMPARE(index, 10);
                peer.later([&peer, index] { peer.paramValue(index, valueOf(index)); });
            }
        };
        peer.heartbeat(); // first connection: the list
        QVERIFY(QTest::qWaitFor([&] { return session.paramsReadyToSet(); }, 10000));
        QVERIFY(holdsPeerValues(session));
        QCOMPARE(peer.countWithId(mavlink::ParamRequestRead::kId), 1);
        QVERIFY2(listedWhenAsked > 10 && listedWhenAsked < 89, qPrintable(QString::number(listedWhenAsked)));
    }

    // The gimbal drops away in the middle of a read and comes back: the read
    // carries on where it stood instead of starting over or running on blind.
    void readCutByALostConnectionCarriesOn()
    {
        GimbalSession session;
        GimbalSession::Timings timings = fast();
        // Each index below must be asked once: room for an answer that a busy
        // machine delivers late, so no request times out and goes out again.
        timings.paramRequestMs = 1000;
        session.setTimings(timings);
        GimbalPeer peer(session);
        QVector<int> asked;
        bool answering = true;
        bool cut = false;
        peer.onFrame = [&](const mavlink_message_t &m) {
            if (m.msgid != mavlink::ParamRequestRead::kId)
                return;
            const int index = mavlink::ParamRequestRead::unpack(m).param_index;
            asked.append(index);
            if (index == 30 && !cut) {
                answering = false; // the gimbal goes quiet from here
                cut = true;
            }
            if (answering)
                peer.later([&peer, index] { peer.paramValue(index, valueOf(index)); });
        };
        peer.paramValue(5, 0.0f);
        peer.heartbeat();
        QVERIFY(QTest::qWaitFor([&] { return asked.contains(30); }, 10000));
        session.connectionCheckerTimer_Timeout(); // declared lost
        QVERIFY(!session.isSystemConnected());
        QVERIFY(peer.drain());
        const int askedWhileAway = asked.size();
        // Well past several request intervals nothing more is asked.
        QSignalSpy sent(&session, &GimbalSession::messageReadyToSendToLink);
        QVERIFY(TestEnv::waitTicks(timings.paramRequestMs, 3));
        QCOMPARE(sent.count(), 0);
        QCOMPARE(asked.size(), askedWhileAway);

        answering = true;
        peer.heartbeat();
        QVERIFY(session.isSystemConnected());
        QVERIFY(QTest::qWaitFor([&] { return session.paramsReadyToSet(); }, 10000));
        QVERIFY(holdsPeerValues(session));
        for (int i = 0; i < 30; ++i)
            QCOMPARE(asked.count(i), 1);
        QVERIFY(asked.count(30) >= 2);
    }

    // Heartbeats lost while the answers still come: the connection is declared
    // lost, but the answers prove the gimbal is there, so the read goes on
    // instead of waiting for the next heartbeat, and the next connection does
    // not read it all again.
    void readGoesOnWhileAnswersComeWithoutHeartbeats()
    {
        GimbalSession session;
        GimbalSession::Timings timings = fast();
        timings.paramRequestMs = 1000; // nothing here waits on the interval
        session.setTimings(timings);
        GimbalPeer peer(session);
        QVector<int> asked;
        peer.onFrame = [&](const mavlink_message_t &m) {
            if (m.msgid != mavlink::ParamRequestRead::kId)
                return;
            const int index = mavlink::ParamRequestRead::unpack(m).param_index;
            asked.append(index);
            if (index == 30)
                session.connectionCheckerTimer_Timeout(); // its heartbeats stopped
            peer.later([&peer, index] { peer.paramValue(index, valueOf(index)); });
        };
        peer.paramValue(5, 0.0f);
        peer.heartbeat();
        QVERIFY(QTest::qWaitFor([&] { return session.paramsReadyToSet(); }, 20000));
        QVERIFY(!session.isSystemConnected());
        QVERIFY(holdsPeerValues(session));
        for (int i = 0; i < 90; ++i)
            QCOMPARE(asked.count(i), 1);

        QVERIFY(peer.drain());
        peer.clearSent();
        peer.heartbeat();
        QVERIFY(session.isSystemConnected());
        QVERIFY(peer.drain());
        QCOMPARE(peer.countWithId(mavlink::ParamRequestRead::kId), 0);
        QCOMPARE(peer.countWithId(mavlink::ParamRequestList::kId), 0);
        QVERIFY(session.paramsReadyToSet());
    }

    // Over Wi-Fi the list goes out before any heartbeat and may be answered in
    // full before the gimbal is known: the end-of-load corrections wait for
    // its heartbeat and then go to it, never to system 0.
    void loadBeforeAnyHeartbeatWritesNothingToSystemZero()
    {
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session, 10, 154);
        QHash<int, float> held; // what the gimbal holds after the writes
        peer.onFrame = [&](const mavlink_message_t &m) {
            if (m.msgid == mavlink::ParamSet::kId) {
                // Taken and echoed, as a gimbal does.
                const auto set = mavlink::ParamSet::unpack(m);
                const int index = ParameterTable::indexOf(QString::fromUtf8(mavlink::text(set.param_id)));
                const float value = set.param_value;
                held.insert(index, value);
                peer.later([&peer, index, value] { peer.paramValue(index, value); });
            } else if (m.msgid == mavlink::ParamRequestRead::kId) {
                const int index = mavlink::ParamRequestRead::unpack(m).param_index;
                const float value = held.value(index, 0.0f);
                peer.later([&peer, index, value] { peer.paramValue(index, value); });
            }
        };
        session.requestUDPNetwork();
        QVERIFY(peer.waitForCount(mavlink::ParamRequestList::kId, 1));
        // DIR_MOTOR_ROLL 1 and a JOY_AXIS request flag: both need a correction.
        for (int i = 0; i < 90; ++i) {
            float v = 0.0f;
            if (i == ParameterTable::kDirMotorRoll)
                v = 1.0f;
            else if (i == ParameterTable::kJoyAxis)
                v = float(0x85);
            peer.paramValue(i, v);
        }
        QVERIFY(session.paramsReadyToSet());
        QVERIFY(peer.drain());
        // A checked write's read-back would follow within its interval.
        QSignalSpy status(&session, &GimbalSession::writeParamStatusChanged);
        QVERIFY(TestEnv::waitTicks(30, 6)); // six check intervals
        QCOMPARE(status.count(), 0);
        QCOMPARE(peer.countWithId(mavlink::ParamSet::kId), 0);
        for (const SentFrame &f : peer.sent())
            if (f.msg.msgid != mavlink::ParamRequestList::kId)
                QVERIFY2(targetOf(f.msg) != 0, qPrintable(QString::number(f.msg.msgid)));

        peer.clearSent();
        peer.heartbeat();
        const QVector<SentFrame> sets = peer.sentWithId(mavlink::ParamSet::kId);
        QCOMPARE(sets.size(), 2);
        QCOMPARE(paramSetId(sets.at(0)), QStringLiteral("DIR_MOTOR_ROLL"));
        QCOMPARE(paramSetValue(sets.at(0)), 0.0f);
        QCOMPARE(paramSetId(sets.at(1)), QStringLiteral("JOY_AXIS"));
        QCOMPARE(paramSetValue(sets.at(1)), float(0x05));
        for (const SentFrame &f : sets) {
            const auto set = mavlink::ParamSet::unpack(f.msg);
            QCOMPARE(int(set.target_system), 10);
            QCOMPARE(int(set.target_component), 154);
        }
        // The read-back of the latest correction is confirmed as usual.
        QVERIFY(QTest::qWaitFor([&] { return status.count() >= 3; }, 5000));
        QCOMPARE(status.last(), (QList<QVariant>{true, QStringLiteral("JOY_AXIS")}));
        for (const SentFrame &f : peer.sent())
            QVERIFY2(targetOf(f.msg) != 0, qPrintable(QString::number(f.msg.msgid)));
    }

    // Over Wi-Fi the list is asked before any heartbeat. What it skips is
    // asked for by name while the gimbal answers, without waiting for its
    // heartbeat, and the connection that follows does not read everything a
    // second time.
    void listAnsweredBeforeAnyHeartbeatEndsThenAndIsNotReadAgain()
    {
        const QSet<int> lost = {0, 7, 50, 89};
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        QVector<int> asked;
        peer.onFrame = listLosing(peer, lost, asked);
        QSignalSpy ready(&session, &GimbalSession::paramsReadyToSetChanged);
        session.requestUDPNetwork();
        QVERIFY(QTest::qWaitFor([&] { return session.paramsReadyToSet(); }, 10000));
        QVERIFY(!session.isSystemConnected());
        QVERIFY(holdsPeerValues(session));
        std::sort(asked.begin(), asked.end());
        QCOMPARE(asked, (QVector<int>{0, 7, 50, 89}));

        QVERIFY(peer.drain());
        peer.clearSent();
        ready.clear();
        peer.heartbeat();
        QVERIFY(session.isSystemConnected());
        QVERIFY(peer.drain());
        QVERIFY(TestEnv::waitTicks(fast().paramRequestMs, 2));
        QCOMPARE(peer.countWithId(mavlink::ParamRequestList::kId), 0);
        QCOMPARE(peer.countWithId(mavlink::ParamRequestRead::kId), 0);
        QVERIFY(session.paramsReadyToSet());
        QCOMPARE(ready.count(), 0);
        // The connection still asks for the streams, as ever.
        QCOMPARE(peer.countWithId(mavlink::RequestDataStream::kId), 7);
    }

    // A write made while a full re-read runs would be overwritten by the read
    // or refused: it waits for the read to end and then goes out with the
    // latest value chosen, writes in the order first made.
    void writeDuringReReadGoesOutWhenItEnds_data()
    {
        QTest::addColumn<bool>("check");
        QTest::newRow("checked") << true;
        QTest::newRow("unchecked") << false;
    }
    void writeDuringReReadGoesOutWhenItEnds()
    {
        QFETCH(bool, check);
        GimbalSession session;
        session.setTimings(fast());
        GimbalPeer peer(session);
        QHash<int, float> held; // what the gimbal holds
        for (int i = 0; i < 90; ++i)
            held.insert(i, valueOf(i));
        const QString first = ParameterTable::nameAt(20);
        const QString second = ParameterTable::nameAt(21);
        bool rereading = false;
        bool written = false;
        peer.onFrame = [&](const mavlink_message_t &m) {
            if (m.msgid == mavlink::ParamSet::kId) {
                // Taken and echoed, as a gimbal does.
                const auto set = mavlink::ParamSet::unpack(m);
                const int index = ParameterTable::indexOf(QString::fromUtf8(mavlink::text(set.param_id)));
                const float value = set.param_value;
                held.insert(index, value);
                peer.later([&peer, index, value] { peer.paramValue(index, value); });
            } else if (m.msgid == mavlink::ParamRequestRead::kId) {
                const int index = mavlink::ParamRequestRead::unpack(m).param_index;
                if (rereading && index == 40 && !written) {
                    written = true;
                    session.sendDataToBoard(first, 300.0f, check);
                    session.sendDataToBoard(second, 400.0f, check);
                    session.sendDataToBoard(first, 301.0f, check); // changed its mind
                }
                const float value = held.value(index, 0.0f);
                peer.later([&peer, index, value] { peer.paramValue(index, value); });
            }
        };
        peer.paramValue(5, 0.0f);
        peer.heartbeat();
        QVERIFY(QTest::qWaitFor([&] { return session.paramsReadyToSet(); }, 30000));
        QVERIFY(peer.drain());

        peer.clearSent();
        rereading = true;
        int setsWhenReady = -1;
        connect(&session, &GimbalSession::paramsReadyToSetChanged, &session, [&](bool ready) {
            if (ready && setsWhenReady < 0)
                setsWhenReady = peer.countWithId(mavlink::ParamSet::kId);
        });
        QSignalSpy status(&session, &GimbalSession::writeParamStatusChanged);
        session.requestAllParams_mav2();
        QVERIFY(!session.paramsReadyToSet());
        QVERIFY(QTest::qWaitFor([&] { return session.paramsReadyToSet(); }, 30000));
        QVERIFY(written);
        QCOMPARE(setsWhenReady, 0); // nothing went out while the read ran

        QVERIFY(peer.waitForCount(mavlink::ParamSet::kId, 2));
        QVector<SentFrame> sets;
        for (const SentFrame &f : peer.sentWithId(mavlink::ParamSet::kId))
            if (paramSetId(f) == first || paramSetId(f) == second)
                sets.append(f);
        QVERIFY(sets.size() >= 2);
        QCOMPARE(paramSetId(sets.at(0)), first);
        QCOMPARE(paramSetValue(sets.at(0)), 301.0f);
        QCOMPARE(paramSetId(sets.at(1)), second);
        QCOMPARE(paramSetValue(sets.at(1)), 400.0f);
        for (const SentFrame &f : sets) {
            QVERIFY(paramSetValue(f) != 300.0f);
            QVERIFY(mavlink::ParamSet::unpack(f.msg).target_system != 0);
        }
        QCOMPARE(held.value(20), 301.0f);
        QCOMPARE(held.value(21), 400.0f);
        if (check) {
            // The read-back confirms the value as usual.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return status.count() > 0 && status.last() == (QList<QVariant>{true, second});
                },
                10000));
            QTRY_COMPARE_WITH_TIMEOUT(session.paramValue(21), 400, 10000);
        }
    }
};

QTEST_MAIN(ParamLoadTest)
#include "tst_paramload.moc"
