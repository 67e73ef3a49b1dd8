// The session's codec object: component filter and dispatch, version
// detection, the addressing rules, and the paced send queue.

#include "MavlinkTestUtil.h"

#include "mavlink/MavlinkCodec.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace mavlink;
using namespace MavTest;

namespace {

// Collects every frame the codec emits, as bytes.
struct FrameSink
{
    QList<QByteArray> frames;
    QList<qint64> times;
    QElapsedTimer clock;
    explicit FrameSink(MavlinkCodec &codec)
    {
        clock.start();
        QObject::connect(&codec, &MavlinkCodec::frameReady, [this](const char *buf, uint len) {
            frames << QByteArray(buf, int(len));
            times << clock.elapsed();
        });
    }
};

QByteArray attitudeFrame(uint8_t sysid, uint8_t compid, uint8_t seq, bool v1 = false)
{
    Attitude a;
    a.pitch = 0.5f;
    return frame(a, sysid, compid, seq, v1);
}

mavlink_message_t built(MavlinkCodec &codec, uint16_t command)
{
    CommandLong c;
    c.command = command;
    c.target_system = codec.targetSystem();
    c.target_component = codec.targetComponent();
    mavlink_message_t msg;
    c.pack(msg);
    codec.finalize(msg);
    return msg;
}

} // namespace

class TestMavlinkCodec : public QObject
{
    Q_OBJECT

private slots:
    void blockWithForeignComponent()
    {
        MavlinkCodec codec;
        QList<int> seen;
        codec.registerAnyHandler([&](const mavlink_message_t &m) { seen << m.seq; });
        QSignalSpy sysIds(&codec, &MavlinkCodec::onBoardSysIdChanged);
        codec.processBytes(heartbeatFrame(10, 154, 1) + heartbeatFrame(1, 1, 2) + attitudeFrame(11, 171, 3)
                           + attitudeFrame(1, 250, 4) + heartbeatFrame(13, 175, 5));
        QCOMPARE(seen, (QList<int>{1, 3, 5}));
        QCOMPARE(sysIds.count(), 3);
        QCOMPARE(sysIds.at(1).at(0).toInt(), 11);
        QCOMPARE(codec.onBoardSysId(), 13);
    }

    void componentFilter_data()
    {
        QTest::addColumn<int>("compid");
        QTest::addColumn<bool>("accepted");
        for (int c : {154, 171, 172, 173, 174, 175})
            QTest::addRow("%d", c) << c << true;
        for (int c : {0, 1, 153, 155, 170, 176, 200, 250})
            QTest::addRow("%d", c) << c << false;
    }
    void componentFilter()
    {
        QFETCH(int, compid);
        QFETCH(bool, accepted);
        MavlinkCodec codec;
        int calls = 0;
        codec.registerHandler(Attitude::kId, [&](const mavlink_message_t &) { ++calls; });
        codec.processBytes(attitudeFrame(10, uint8_t(compid), 1));
        QCOMPARE(calls, accepted ? 1 : 0);
        QCOMPARE(codec.onBoardSysId(), accepted ? 10 : 0);
    }

    void dispatchById()
    {
        MavlinkCodec codec;
        QList<QString> calls;
        codec.registerHandler(Heartbeat::kId, [&](const mavlink_message_t &m) { calls << QString("hb%1").arg(m.seq); });
        codec.registerHandler(Heartbeat::kId,
                              [&](const mavlink_message_t &m) { calls << QString("hb'%1").arg(m.seq); });
        codec.registerHandler(ParamValue::kId, [&](const mavlink_message_t &m) {
            calls << QString("pv%1").arg(ParamValue::unpack(m).param_index);
        });
        ParamValue pv;
        pv.param_index = 42;
        codec.processBytes(heartbeatFrame(10, 154, 1) + attitudeFrame(10, 154, 2) + frame(pv, 10, 154, 3));
        QCOMPARE(calls, (QList<QString>{"hb1", "hb'1", "pv42"}));

        // A handler added by a handler runs from the next frame on.
        calls.clear();
        codec.registerHandler(Attitude::kId, [&](const mavlink_message_t &) {
            calls << "att";
            codec.registerHandler(Attitude::kId, [&](const mavlink_message_t &) { calls << "late"; });
        });
        codec.processBytes(attitudeFrame(10, 154, 4));
        QCOMPARE(calls, (QList<QString>{"att"}));
        codec.processBytes(attitudeFrame(10, 154, 5));
        QCOMPARE(calls, (QList<QString>{"att", "att", "late"}));
    }

    void versionDetection()
    {
        MavlinkCodec codec;
        QSignalSpy changed(&codec, &MavlinkCodec::isMavlinkV1ProtocolChanged);
        QVERIFY(codec.mavInit());
        QCOMPARE(int(codec.addressMode()), 2);

        codec.processBytes(heartbeatFrame(10, 154, 1, true));
        codec.processBytes(attitudeFrame(10, 154, 2, true) + heartbeatFrame(10, 154, 3, true));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        QVERIFY(codec.isMavlinkV1Protocol());
        QVERIFY(codec.sendVersion1());
        QCOMPARE(int(codec.addressMode()), 1);
        QCOMPARE(int(built(codec, 31010).magic), 0xFE);

        // A foreign component's frame counts for detection as well.
        codec.processBytes(heartbeatFrame(1, 1, 4));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toBool(), false);
        QVERIFY(!codec.sendVersion1());
        QCOMPARE(int(codec.addressMode()), 2);
        codec.processBytes(heartbeatFrame(10, 154, 5));
        QCOMPARE(changed.count(), 2);

        // Disarmed: nothing follows the framing any more.
        codec.setMavInit(false);
        codec.processBytes(heartbeatFrame(10, 154, 6, true));
        QCOMPARE(changed.count(), 2);
        QVERIFY(!codec.isMavlinkV1Protocol());
        QVERIFY(!codec.sendVersion1());
        QCOMPARE(int(codec.addressMode()), 2);
    }

    void queuedFramingIsFixedWhenBuilt()
    {
        MavlinkCodec codec;
        codec.setQueueInterval(1);
        FrameSink sink(codec);
        codec.pushMessageToQueue(built(codec, 31010));
        codec.processBytes(heartbeatFrame(10, 154, 1, true));
        codec.pushMessageToQueue(built(codec, 31011));
        QTRY_COMPARE(sink.frames.size(), 2);
        QCOMPARE(uint8_t(sink.frames[0].at(0)), uint8_t(0xFD));
        QCOMPARE(uint8_t(sink.frames[1].at(0)), uint8_t(0xFE));
    }

    void fixedAddressingAfterSystemId_data()
    {
        QTest::addColumn<int>("sysid");
        QTest::addColumn<bool>("version1");
        QTest::addColumn<bool>("mavInit");
        QTest::newRow("12 v2 detecting") << 12 << false << true;
        QTest::newRow("12 v2 settled") << 12 << false << false;
        QTest::newRow("108 v2 detecting") << 108 << false << true;
        QTest::newRow("108 v1 settled") << 108 << true << false;
    }
    void fixedAddressingAfterSystemId()
    {
        QFETCH(int, sysid);
        QFETCH(bool, version1);
        QFETCH(bool, mavInit);
        MavlinkCodec codec;
        codec.setMavInit(mavInit);
        codec.setGimbalTarget(58, 171);
        QCOMPARE(int(codec.ownSystemId()), 240);
        QCOMPARE(int(codec.targetSystem()), 58);
        codec.processBytes(attitudeFrame(uint8_t(sysid), 154, 1, version1));
        QCOMPARE(int(codec.addressMode()), 1);
        QCOMPARE(int(codec.ownSystemId()), 10);
        QCOMPARE(int(codec.targetSystem()), 10);
        QCOMPARE(int(codec.targetComponent()), 154);
        QCOMPARE(int(codec.learnedTargetSystem()), 58);
        QCOMPARE(int(codec.learnedTargetComponent()), 171);

        FrameSink sink(codec);
        ParamRequestList list;
        list.target_system = codec.targetSystem();
        list.target_component = codec.targetComponent();
        mavlink_message_t msg;
        list.pack(msg);
        codec.finalize(msg);
        codec.sendImmediately(msg);
        QCOMPARE(sink.frames.size(), 1);
        const QList<mavlink_message_t> out = decode(sink.frames[0]);
        QCOMPARE(out.size(), 1);
        QCOMPARE(int(out[0].sysid), 10);
        QCOMPARE(int(out[0].compid), 250);
        QCOMPARE(int(ParamRequestList::unpack(out[0]).target_system), 10);
        QCOMPARE(int(ParamRequestList::unpack(out[0]).target_component), 154);
    }

    void systemIdRuleNeedsAGimbalFrame()
    {
        MavlinkCodec foreign;
        foreign.processBytes(attitudeFrame(12, 1, 1));
        QCOMPARE(int(foreign.ownSystemId()), 240);
        QCOMPARE(int(foreign.addressMode()), 2);

        MavlinkCodec updater;
        updater.setSystemIdRuleEnabled(false);
        updater.setMavInit(false);
        updater.processBytes(attitudeFrame(12, 154, 1));
        QCOMPARE(int(updater.ownSystemId()), 240);
        QCOMPARE(int(updater.addressMode()), 2);
    }

    void learnedAddressing()
    {
        MavlinkCodec codec;
        QCOMPARE(codec.gimbalSystemId(), -1);
        QCOMPARE(int(codec.targetSystem()), 0);
        codec.setGimbalTarget(58, 171);
        QCOMPARE(int(codec.targetSystem()), 58);
        QCOMPARE(int(codec.targetComponent()), 171);
        codec.setAddressMode(MavlinkCodec::FixedAddressing);
        QCOMPARE(int(codec.targetSystem()), 240);
        QCOMPARE(int(codec.targetComponent()), 154);
    }

    // At the real 10 ms pace, 50 queued frames take about half a second.
    void fiftyQueuedFramesTakeHalfASecond()
    {
        MavlinkCodec codec;
        QCOMPARE(codec.queueInterval(), 10);
        FrameSink sink(codec);
        const qint64 start = sink.clock.elapsed();
        for (int i = 0; i < 50; ++i)
            codec.pushMessageToQueue(built(codec, uint16_t(31000 + i)));
        QCOMPARE(codec.queueLength(), 50);
        QTRY_COMPARE_WITH_TIMEOUT(sink.frames.size(), 50, 20000);
        const qint64 took = sink.times.last() - start;
        QVERIFY2(took >= 400 && took < 3000, qPrintable(QString("%1 ms").arg(took)));
        for (int i = 0; i < 50; ++i) {
            const QList<mavlink_message_t> m = decode(sink.frames[i]);
            QCOMPARE(m.size(), 1); // one complete frame per emission
            QCOMPARE(int(CommandLong::unpack(m[0]).command), 31000 + i);
            QCOMPARE(int(m[0].seq), i);
            QVERIFY(!m[0].isSigned());
        }
    }

    // The pacing timer sleeps while nothing waits, and a frame queued right
    // after one left still keeps the 10 ms spacing on the wire.
    void pacingTimerRunsOnlyWhileFramesWait()
    {
        MavlinkCodec codec;
        FrameSink sink(codec);
        QVERIFY(!codec.isPacing());
        for (int i = 0; i < 3; ++i)
            codec.pushMessageToQueue(built(codec, uint16_t(31100 + i)));
        QVERIFY(codec.isPacing());
        QTRY_COMPARE_WITH_TIMEOUT(sink.frames.size(), 3, 10000);
        QVERIFY(!codec.isPacing());
        QCOMPARE(codec.queueLength(), 0);

        // Queued from the receiver of the last frame, as a request answering a send would be.
        QObject::connect(&codec, &MavlinkCodec::frameReady, &codec, [&codec](const char *, uint) {
            if (codec.queueLength() == 0 && codec.channel().txSequence() < 6)
                codec.pushMessageToQueue(built(codec, 31200));
        });
        codec.pushMessageToQueue(built(codec, 31199));
        QTRY_COMPARE_WITH_TIMEOUT(sink.frames.size(), 6, 10000);
        for (int i = 1; i < sink.times.size(); ++i)
            QVERIFY2(
                sink.times[i] - sink.times[i - 1] >= 9,
                qPrintable(
                    QString("frames %1 and %2 %3 ms apart").arg(i - 1).arg(i).arg(sink.times[i] - sink.times[i - 1])));
        QTRY_VERIFY_WITH_TIMEOUT(!codec.isPacing(), 10000);
    }

    void immediateSendBypassesTheQueue()
    {
        MavlinkCodec codec;
        codec.setQueueInterval(1);
        FrameSink sink(codec);
        for (int i = 0; i < 3; ++i)
            codec.pushMessageToQueue(built(codec, 31010));
        ParamSet set;
        setText(set.param_id, "PITCH_P");
        set.param_value = 40;
        set.param_type = 4;
        mavlink_message_t msg;
        set.pack(msg);
        codec.finalize(msg);
        codec.sendImmediately(msg);
        QCOMPARE(sink.frames.size(), 1);
        QTRY_COMPARE(sink.frames.size(), 4);
        QList<int> order;
        for (const QByteArray &f : sink.frames)
            order << decode(f).value(0).seq;
        QCOMPARE(order, (QList<int>{3, 0, 1, 2})); // one sequence for both paths
        QCOMPARE(int(decode(sink.frames[0]).value(0).msgid), int(ParamSet::kId));
        QCOMPARE(codec.queueLength(), 0);
    }

    void signedGimbalFrameIsDispatched()
    {
        MavlinkCodec codec;
        int heartbeats = 0;
        codec.registerHandler(Heartbeat::kId, [&](const mavlink_message_t &m) {
            QVERIFY(m.isSigned());
            ++heartbeats;
        });
        QByteArray f = heartbeatFrame(10, 154, 9);
        f[2] = char(MAVLINK_IFLAG_SIGNED);
        f = withCrcExtra(f, 50) + QByteArray(13, '\x11');
        codec.processBytes(f);
        QCOMPARE(heartbeats, 1);
    }

    void legacyMessagesUseTheirOwnIdentity()
    {
        MavlinkCodec codec;
        codec.setOwnSystemId(10);
        codec.channel().setTxSequence(124);
        FrameSink sink(codec);
        LegacyControl power;
        power.value = 1;
        mavlink_message_t msg;
        power.pack(msg);
        codec.finalizeLegacy(msg, LegacyControl::kMotorPowerComponent, LegacyControl::kCrcExtra);
        codec.sendImmediately(msg);
        QCOMPARE(sink.frames.value(0).toHex(), QByteArray("fe017c0a8ca1012370"));
        QVERIFY(!codec.sendVersion1()); // the channel's own framing is unchanged
    }
};

QTEST_GUILESS_MAIN(TestMavlinkCodec)
#include "tst_mavlink_codec.moc"
