// Replay of a session the tool recorded against the virtual gimbal: the
// session fills from the file as it did live, shows the attitude of the
// moment it is at (also after seeks back and forth), sends nothing, writes
// nothing, records nothing, and forgets the replayed gimbal at the end.
#include "GimbalPeer.h"

#include "session/SessionRecorder.h"
#include "session/SessionReplay.h"
#include "support/RecordedSession.h"
#include "support/UiDriver.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

class SessionReplayTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    RecordedSession::Result m_rec;
    QVector<RecordedSession::Attitude> m_attitudes;

    // Middle of the stretch where the recorded tilt stood near the set-point.
    qint64 plateauMs(double tilt) const
    {
        QVector<qint64> at;
        for (const auto &a : m_attitudes) {
            if (std::abs(a.tilt - tilt) < 1.0)
                at.append(a.atUs / 1000);
        }
        return at.isEmpty() ? -1 : at.at(at.size() / 2);
    }

private slots:
    void initTestCase()
    {
        m_rec = RecordedSession::make(m_dir.filePath("recordings"));
        QVERIFY2(m_rec.error.isEmpty(), qPrintable(m_rec.error));
        m_attitudes = RecordedSession::attitudes(m_rec.path);
        QVERIFY(m_attitudes.size() > 20);
    }

    void replayFillsTheSessionAndSendsNothing()
    {
        GimbalSession session;
        QList<QByteArray> sent;
        QObject::connect(&session, &GimbalSession::messageReadyToSendToLink,
                         [&sent](const char *buf, uint len) { sent.append(QByteArray(buf, int(len))); });
        QTemporaryDir recordings;
        SessionRecorder recorder(&session);
        recorder.setFolder(recordings.path());
        SessionReplay replay(&session);

        QVERIFY2(replay.open(m_rec.path), qPrintable(replay.error()));
        QVERIFY(replay.active());
        QVERIFY(replay.playing());
        QCOMPARE(replay.fileName(), QFileInfo(m_rec.path).fileName());
        Gimbal *g = session.gimbal();
        QVERIFY(g->replaying());
        QVERIFY(UiDriver::waitFor([&] { return g->connected() && g->paramsReady(); }, 20000));
        // The unique id was answered after the full read; its frame comes a little later.
        QVERIFY(UiDriver::waitFor([&] { return !g->uniqueId().isEmpty(); }, 10000));

        // Shown as it was, written never.
        GimbalParameter *stiffness = g->param("PITCH_P");
        QVERIFY(stiffness->known());
        QVERIFY(!stiffness->editable());
        QVERIFY(!stiffness->write(stiffness->value().toDouble() + 1));
        QVERIFY(!g->changes()->revertAll());
        session.sendDataToBoard("PITCH_P", 1, true);
        session.motorPowerEnable(0);

        replay.setSpeed(16);
        QVERIFY(UiDriver::waitFor([&] { return replay.atEnd(); }, 30000));
        QVERIFY(!replay.playing());
        QCOMPARE(sent.size(), 0);
        // The recorded write is in the changes, from the value at connection.
        QCOMPARE(stiffness->value().toDouble(), double(m_rec.writtenStiffness));
        QCOMPARE(stiffness->initialValue().toDouble(), double(m_rec.stiffnessBefore));
        QVERIFY(g->changes()->names().contains("PITCH_P"));
        // A replay is no new session to record.
        QVERIFY(QDir(recordings.path()).entryList({"*.tlog"}, QDir::Files).isEmpty());
        QVERIFY(!recorder.recording());

        // Closed: nothing of the replayed gimbal stays, and the session sends again.
        replay.close();
        QVERIFY(!replay.active());
        QVERIFY(!g->replaying());
        QVERIFY(!g->connected());
        QVERIFY(!stiffness->known());
        QVERIFY(!g->attitude()->known());
        QVERIFY(session.sendingEnabled());
        // What was asked during the replay (the motors off) never leaves.
        session.sendHeartBeat();
        QVERIFY(UiDriver::waitFor([&] { return !sent.isEmpty(); }, 5000));
        const QByteArray first = sent.first();
        QCOMPARE(uchar(first.at(0)), uchar(0xFD));
        QCOMPARE(uchar(first.at(7)), uchar(0)); // HEARTBEAT
    }

    // Paused anywhere, forwards and backwards: the attitude of that moment.
    void seekShowsThatMoment()
    {
        GimbalSession session;
        int sent = 0;
        QObject::connect(&session, &GimbalSession::messageReadyToSendToLink, [&sent] { ++sent; });
        SessionReplay replay(&session);
        QVERIFY(replay.open(m_rec.path));
        replay.pause();
        const qint64 first = plateauMs(20), second = plateauMs(-15);
        QVERIFY(first > 0 && second > first);
        Gimbal *g = session.gimbal();
        for (qint64 at :
             {second, first, second + 150, (m_attitudes.first().atUs + 999) / 1000, first - 250, replay.duration()}) {
            replay.seek(at);
            QCOMPARE(replay.position(), at);
            QVERIFY(!replay.playing());
            const auto want = RecordedSession::attitudeAt(m_attitudes, at * 1000);
            QVERIFY2(g->attitude()->known(), qPrintable(QString("at %1 ms").arg(at)));
            QVERIFY2(
                std::abs(g->attitude()->tilt() - want.tilt) < 1e-3,
                qPrintable(QString("at %1 ms: %2, recorded %3").arg(at).arg(g->attitude()->tilt()).arg(want.tilt)));
            QVERIFY(std::abs(g->attitude()->pan() - want.pan) < 1e-3);
            // The gimbal as it stood then: connected, read, its unique id known.
            QVERIFY(g->connected());
            QVERIFY(g->param("PITCH_P")->known());
        }
        // A seek back then forwards leaves the parameters at their values of that moment.
        replay.seek(0);
        replay.seek(second);
        QCOMPARE(g->param("PITCH_P")->value().toDouble(), double(m_rec.writtenStiffness));
        QCOMPARE(g->param("PITCH_P")->initialValue().toDouble(), double(m_rec.stiffnessBefore));
        QCOMPARE(sent, 0);
    }

    // A paused replay keeps its gimbal however long it stands; playing on, the
    // attitude follows the recording at every moment looked at.
    void pauseHoldsAndPlayFollows()
    {
        GimbalSession session;
        GimbalSession::Timings t;
        t.connectionTimeoutMs = 300;
        session.setTimings(t);
        SessionReplay replay(&session);
        QVERIFY(replay.open(m_rec.path));
        Gimbal *g = session.gimbal();
        const qint64 first = plateauMs(20);
        replay.pause();
        replay.seek(first);
        QVERIFY(g->connected());
        // Several connection timeouts without a frame: still there.
        QVERIFY(!UiDriver::waitFor([&] { return !g->connected() || !g->attitude()->known(); }, 1500));

        replay.setSpeed(2);
        replay.play();
        int looked = 0;
        QString mismatch;
        const bool ended = UiDriver::waitFor(
            [&] {
                if (!g->attitude()->known())
                    return false;
                const qint64 us = replay.position() * 1000;
                // The position is whole milliseconds; the frames fed may reach into the next one.
                const double a = RecordedSession::attitudeAt(m_attitudes, us).tilt;
                const double b = RecordedSession::attitudeAt(m_attitudes, us + 999).tilt;
                const double shown = g->attitude()->tilt();
                if (std::abs(shown - a) > 1e-3 && std::abs(shown - b) > 1e-3)
                    mismatch = QString("at %1 ms: %2, recorded %3").arg(us / 1000).arg(shown).arg(a);
                ++looked;
                return !mismatch.isEmpty() || replay.position() > first + 1500;
            },
            20000);
        QVERIFY(ended);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY(looked > 5);
    }

    // What is no recording leaves a replay under way as it was.
    void openRefusesWhatIsNoRecording()
    {
        GimbalSession session;
        SessionReplay replay(&session);
        QTemporaryDir dir;
        QFile junk(dir.filePath("junk.tlog"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(5000, 'x'));
        junk.close();
        QVERIFY(!replay.open(junk.fileName()));
        QVERIFY(!replay.error().isEmpty());
        QVERIFY(!replay.active());
        QVERIFY(!session.isReplaying());

        QVERIFY(replay.open(QUrl::fromLocalFile(m_rec.path).toString()));
        QVERIFY(!replay.open(dir.filePath("none.tlog")));
        QVERIFY(replay.error().contains("none.tlog"));
        QVERIFY(replay.active());
        QCOMPARE(replay.file(), m_rec.path);
        QVERIFY(UiDriver::waitFor([&] { return session.gimbal()->connected(); }, 10000));
    }
};

QTEST_MAIN(SessionReplayTest)
#include "tst_sessionreplay.moc"
