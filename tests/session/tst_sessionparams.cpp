// The session's parameter table at work: received values in the model,
// bit-field write-backs, remote-mode writes, end-of-load corrections and the
// property model the screens bind to.
#include "GimbalPeer.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Each interval is a minute, far longer than a test runs, so nothing the session does on these
// timers can mix into the frames a test compares.
GimbalSession::Timings steady()
{
    GimbalSession::Timings t;
    t.heartbeatMs = 60000;
    t.connectionTimeoutMs = 60000;
    t.heartbeatStreamMs = 60000;
    t.writeCheckMs = 60000; // writes are looked at, not confirmed
    return t;
}

// Reduces the frames the peer got from the session to the parameter writes, as name and value in
// the order they are listed. Tests compare the whole list, so an extra, missing or reordered write
// fails, and an empty list means that nothing was written.
QVector<QPair<QString, float>> writes(const GimbalPeer &peer)
{
    QVector<QPair<QString, float>> out;
    for (const SentFrame &f : peer.sentWithId(mavlink::ParamSet::kId))
        out.append({paramSetId(f), paramSetValue(f)});
    return out;
}

using Writes = QVector<QPair<QString, float>>;

} // namespace

// addColumn and QFETCH carry the type through the meta-type system, so it must be registered. The
// macro specialises a Qt template and has to stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(Writes)

class SessionParamsTest : public QObject
{
    Q_OBJECT
private slots:

    // Bit 7 is the request bit and the write-back is the value without it: 0x85 is 133, and 133 -
    // 128 = 5. An expected empty list means the session must stay silent, either because bit 7 is
    // clear or because the parameters are not loaded yet.
    void joyAxisFlagsAndRequestBit_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<Writes>("expected");
        QTest::newRow("0x85 written back as 0x05") << 0x85 << true << Writes{{"JOY_AXIS", 5.0f}};
        QTest::newRow("0xFF written back as 0x7F") << 0xFF << true << Writes{{"JOY_AXIS", 127.0f}};
        QTest::newRow("no request bit") << 0x05 << true << Writes{};
        QTest::newRow("request bit before the read is complete") << 0x85 << false << Writes{};
    }
    void joyAxisFlagsAndRequestBit()
    {
        QFETCH(int, value);
        QFETCH(bool, ready);
        QFETCH(Writes, expected);
        GimbalSession session;
        session.setTimings(steady());
        GimbalPeer peer(session);
        if (ready)
            QVERIFY(connectAndLoad(session, peer));
        else
            peer.heartbeat(); // connected, its read not done
        peer.paramValue(ParameterTable::kJoyAxis, float(value));
        const GimbalParameter &joy = *session.gimbal()->param("JOY_AXIS");
        // The model keeps the value as received, request bit included: it still reads 0x85 after
        // 0x05 has been sent.
        QCOMPARE(session.paramValue(ParameterTable::kJoyAxis), value);
        // The flags sit in bits 0 to 2 and are decoded whether or not the load is complete. 0x85
        // gives tilt and roll reversed, pan not.
        QCOMPARE(joy.part("tiltReverse"), QVariant(bool(value & 1)));
        QCOMPARE(joy.part("panReverse"), QVariant(bool(value & 2)));
        QCOMPARE(joy.part("rollReverse"), QVariant(bool(value & 4)));
        QCOMPARE(writes(peer), expected);
    }

    void skipGyroCalibReadsAsItsParts()
    {
        GimbalSession session;
        GimbalPeer peer(session);
        peer.heartbeat();
        // One hex digit per mode, lowest first, with the reuse flag in bit 12: 0x1321 splits into
        // low 1, middle 2, high 3 and flag set. A heartbeat is enough here, since reading the
        // parts does not need a finished load.
        peer.paramValue(ParameterTable::kSkipGyroCalib, float(0x1321));
        const QVariantMap parts{
            {"reuseGyroCalibration", true}, {"remoteModeLow", 1}, {"remoteModeMiddle", 2}, {"remoteModeHigh", 3}};
        QCOMPARE(session.gimbal()->param("SKIP_GYRO_CALIB")->parts(), parts);
        QCOMPARE(session.paramValue(ParameterTable::kSkipGyroCalib), 0x1321);
    }

    void remoteModeChange_data()
    {
        QTest::addColumn<int>("received"); // SKIP_GYRO_CALIB as received; -1: never received
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("mid");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("written");
        // The written value is low + middle * 16 + high * 256, plus bit 12 as it was received: 1 +
        // 0x20 + 0x300 + 0x1000 = 0x1321.
        QTest::newRow("1 2 3 keeps the reuse flag") << 0x1000 << 1 << 2 << 3 << 0x1321;
        // The old digits must be cleared before the new ones go in. Merely or-ing 0x321 into
        // 0x1213 would give 0x1333.
        QTest::newRow("old mapping replaced") << 0x1213 << 1 << 2 << 3 << 0x1321;
        // Without a received value the modes are built on 0, so the reuse flag goes out clear.
        QTest::newRow("no value received yet") << -1 << 1 << 2 << 3 << 0x321;
        // Only 0 to 3 are valid modes. 5 and -1 leave their digits at 0, so just the middle mode
        // remains: 2 * 16 = 0x020.
        QTest::newRow("index out of range adds nothing") << 0 << 5 << 2 << -1 << 0x020;
    }
    void remoteModeChange()
    {
        QFETCH(int, received);
        QFETCH(int, low);
        QFETCH(int, mid);
        QFETCH(int, high);
        QFETCH(int, written);
        GimbalSession session;
        session.setTimings(steady());
        GimbalPeer peer(session);
        QVERIFY(connectAndLoad(session, peer));
        if (received >= 0)
            peer.paramValue(ParameterTable::kSkipGyroCalib, float(received));
        session.remoteModeChange(low, mid, high);
        QCOMPARE(writes(peer), (Writes{{"SKIP_GYRO_CALIB", float(written)}}));
        // Decoding the written value must give the low mode back, or 0 where the requested one was
        // out of range and left its digit empty.
        QCOMPARE(session.get_remoteMode(0, written), low >= 0 && low <= 3 ? low : 0);
    }

    // The first argument picks the digit, 0 for low, 1 for middle, 2 for high; any decoding needs
    // only the number passed in, so no peer is set up.
    void remoteModeDecoding()
    {
        GimbalSession session;
        QCOMPARE(session.get_remoteMode(0, 0x1321), 1);
        QCOMPARE(session.get_remoteMode(1, 0x1321), 2);
        QCOMPARE(session.get_remoteMode(2, 0x1321), 3);
        QCOMPARE(session.get_remoteMode(3, 0x1321), -1);
        // The low digit asked for is a valid 0, yet the answer is -1, because the high digit of 4
        // is outside 0 to 3.
        QCOMPARE(session.get_remoteMode(0, 0x0400), -1);
    }

    // Only bit 12 may change and the three mode digits must survive: 0x0312 becomes 0x1312 and
    // back. With nothing received the base is 0, which leaves the flag alone, 0x1000.
    void gyroCalibFlagChange_data()
    {
        QTest::addColumn<int>("received");
        QTest::addColumn<bool>("status");
        QTest::addColumn<int>("written");
        QTest::newRow("set the flag") << 0x0312 << true << 0x1312;
        QTest::newRow("clear the flag") << 0x1312 << false << 0x0312;
        QTest::newRow("nothing received yet") << -1 << true << 0x1000;
    }
    void gyroCalibFlagChange()
    {
        QFETCH(int, received);
        QFETCH(bool, status);
        QFETCH(int, written);
        GimbalSession session;
        session.setTimings(steady());
        GimbalPeer peer(session);
        QVERIFY(connectAndLoad(session, peer));
        if (received >= 0)
            peer.paramValue(ParameterTable::kSkipGyroCalib, float(received));
        session.gyroCalibFlagChange(status);
        QCOMPARE(writes(peer), (Writes{{"SKIP_GYRO_CALIB", float(written)}}));
    }

    // Two independent corrections, with the roll motor write expected ahead of the joystick one. A
    // DIR_MOTOR_ROLL of exactly 1 is reset to 0, so 1.5 must not be truncated into a match.
    // JOY_AXIS loses bit 7, and for 0x80 the resulting 0 is still written; 0x7F has that bit clear
    // and is left alone.
    void endOfLoadCorrections_data()
    {
        QTest::addColumn<float>("autoPower");
        QTest::addColumn<int>("joyAxis");
        QTest::addColumn<Writes>("expected");
        QTest::newRow("both") << 1.0f << 0x85 << Writes{{"DIR_MOTOR_ROLL", 0.0f}, {"JOY_AXIS", 5.0f}};
        QTest::newRow("auto power only") << 1.0f << 0x05 << Writes{{"DIR_MOTOR_ROLL", 0.0f}};
        QTest::newRow("request bit only") << 0.0f << 0x80 << Writes{{"JOY_AXIS", 0.0f}};
        QTest::newRow("nothing to correct") << 0.0f << 0x7F << Writes{};
        QTest::newRow("auto power 1.5 is not 1") << 1.5f << 0 << Writes{};
    }
    void endOfLoadCorrections()
    {
        QFETCH(float, autoPower);
        QFETCH(int, joyAxis);
        QFETCH(Writes, expected);
        GimbalSession session;
        session.setTimings(steady());
        GimbalPeer peer(session);
        // The order matters: the heartbeat starts the read, the two values under test arrive
        // during it, and listRest then completes it, being told which two indices were already
        // sent.
        peer.heartbeat(); // first connection: list read
        peer.paramValue(ParameterTable::kDirMotorRoll, autoPower);
        peer.paramValue(ParameterTable::kJoyAxis, float(joyAxis));
        QVERIFY(writes(peer).isEmpty()); // not ready yet
        peer.listRest({ParameterTable::kDirMotorRoll, ParameterTable::kJoyAxis});
        QVERIFY(session.paramsReadyToSet());
        QCOMPARE(writes(peer), expected);
    }

    // The offset is the value truncated toward zero, so -3.7 gives -3 and not -4, then cut to 16
    // bits: 70000 - 65536 = 4464.
    void ovalOffsetFollowsItsParameter_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("offset");
        QTest::newRow("negative fraction") << -3.7f << -3;
        QTest::newRow("wraps in 16 bits") << 70000.0f << 4464;
        QTest::newRow("plain") << 120.0f << 120;
    }
    void ovalOffsetFollowsItsParameter()
    {
        QFETCH(float, value);
        QFETCH(int, offset);
        GimbalSession session;
        GimbalPeer peer(session);
        // The spy has to exist before the value arrives, or the one expected signal would be
        // missed.
        QSignalSpy spy(&session, &GimbalSession::ovalOffsetChanged);
        peer.paramValue(ParameterTable::kOvalOffset, value);
        QCOMPARE(session.ovalOffset(), offset);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toInt(), offset);
        // Truncation and wrapping apply to the offset only; the parameter itself keeps the float
        // it received.
        QCOMPARE(session.gimbal()->param("GIMBAL_OVAN_OFFSET")->raw(), value);
    }

    // Parameters no screen edits are kept all the same (profiles and the
    // export carry them).
    void parametersNoScreenEditsStoreTheirValue()
    {
        GimbalSession session;
        GimbalPeer peer(session);
        // The value is derived from the index, so one stored in the wrong slot shows up. The added
        // half tells the two readings apart: for 26, paramValue gives the integer 26 while raw
        // keeps 26.5.
        for (int index : {26, 53, 65, 66, 84, 85, 86, 87, 88}) {
            peer.paramValue(index, float(index) + 0.5f);
            QCOMPARE(session.paramValue(index), index);
            QCOMPARE(session.gimbal()->paramAt(index)->raw(), float(index) + 0.5f);
        }
    }

    // Every property announces itself; only the session's own ones are read-only.
    void propertyModel()
    {
        GimbalSession session;
        const QMetaObject *mo = session.metaObject();
        // A property added to the session without a setter must be listed here too, and one that
        // gains a setter must be removed, or the isWritable comparison below fails.
        const QSet<QString> readOnly = {
            "isMavlinkV1Protocol", "isSystemConnected", "onBoardSysId",     "ovalOffset",
            "batteryStatus",       "isInvertedMode",    "isImuError",       "isTiltEncoderError",
            "isRollEncoderError",  "isPanEncoderError", "isTiltPhaseError", "isRollPhaseError",
            "isPanPhaseError",     "isTiltAngleError",  "isRollAngleError", "isPanAngleError",
            "isMotorHasError",     "satelliteNumber",   "gpsFixed",         "moduleUpdateProgress",
            "paramsReceived",      "paramsExpected",    "paramLoadFailed",  "missingParams",
            "comportName"};
        int writable = 0;
        // Starting at propertyOffset skips what is inherited, such as QObject's objectName.
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            const QString name = QString::fromLatin1(p.name());
            // The input restore is an object of its own, not a value.
            if (name == "isRCTypeChanged" || p.isConstant())
                continue;
            QVERIFY2(p.hasNotifySignal(), qPrintable(name));
            QCOMPARE(p.notifySignal().name(), QByteArray(p.name()) + "Changed");
            QCOMPARE(p.isWritable(), !readOnly.contains(name));
            // These two are writable and have passed the checks above, but the write test below
            // leaves them out.
            if (!p.isWritable() || name == "paramsReadyToSet" || name == "loadingParamsProcessing")
                continue;
            ++writable;
            // Writing stores the value and announces it once.
            QVariant value;
            switch (p.userType()) {
            case QMetaType::Bool:
                // A bool is flipped from its current state so that the write is a real change,
                // whatever the default is. The fixed "x" and 37 below count on no property already
                // holding them.
                value = !p.read(&session).toBool();
                break;
            case QMetaType::QString:
                value = QStringLiteral("x");
                break;
            default:
                // convert changes the variant it is called on, so it is tried on a temporary. A
                // type that cannot take 37 yields an invalid variant, and the check below then
                // fails with the property's name.
                value = QVariant(37).convert(p.userType()) ? QVariant(37) : QVariant();
                break;
            }
            QVERIFY2(value.isValid(), qPrintable(name));
            QSignalSpy spy(&session, p.notifySignal());
            QVERIFY2(p.write(&session, value), qPrintable(name));
            QCOMPARE(spy.count(), 1);
            // Compared as text because the property's type may differ from the int that was
            // written.
            QCOMPARE(p.read(&session).toString(), QVariant(value).toString());
        }
        // Guards against the loop passing because it skipped every property.
        QVERIFY(writable > 0);
    }

    void initialValues()
    {
        GimbalSession session;
        // enableMotorStatus and get_motor_status are separate states: in a fresh session the first
        // is true and the second false.
        QCOMPARE(session.enableMotorStatus(), true);
        QCOMPARE(session.paramsReadyToSet(), false);
        QCOMPARE(session.loadingParamsProcessing(), false);
        QCOMPARE(session.getLoadingParamStatus(), 1);
        QCOMPARE(session.isSystemConnected(), false);
        QCOMPARE(session.isMavlinkV1Protocol(), false);
        QCOMPARE(session.get_motor_status(), false);
    }

    void resetDebugValueClearsTheDebugValues()
    {
        GimbalSession session;
        session.resetDebugValue();
        const DebugTelemetry *debug = session.gimbal()->debug();
        // The reset alone makes the values count as known, without any telemetry having come from
        // a peer.
        QVERIFY(debug->known());
        QVariantList zeros;
        for (int i = 0; i < 14; ++i)
            zeros.append(0);
        QCOMPARE(debug->values(), zeros);
    }

    void relaysBetweenScreens()
    {
        GimbalSession session;
        QSignalSpy advance(&session, &GimbalSession::imuAdvanceChaned);
        QSignalSpy password(&session, &GimbalSession::motorPassword);
        QSignalSpy motor(&session, &GimbalSession::enableMotorStatusChanged);
        session.imuAccelAdvanceConfirm(2, true);
        session.motorPasswordConfirm(1, false);
        // The state starts as true, so false is a real change that both the signal and the getter
        // must show.
        session.triggerMotorStatus(false);
        QCOMPARE(advance.first(), (QList<QVariant>{2, true}));
        QCOMPARE(password.first(), (QList<QVariant>{1, false}));
        QCOMPARE(motor.first(), (QList<QVariant>{false}));
        QCOMPARE(session.enableMotorStatus(), false);

        // propertyModel skips isRCTypeChanged, so its write is covered here: what the property
        // sets, rc_type_change_get must return.
        QCOMPARE(session.rc_type_change_get(), false);
        QVERIFY(session.setProperty("isRCTypeChanged", true));
        QCOMPARE(session.rc_type_change_get(), true);
        session.play_beep(); // no widget application here: nothing to do, no crash
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. As the class is
// declared in this source file, its moc output has to be included below.
QTEST_GUILESS_MAIN(SessionParamsTest)
#include "tst_sessionparams.moc"
