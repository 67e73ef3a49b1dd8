// The session decoding the gimbal's telemetry: status flags with their gates,
// calibration progress, attitude, encoders, deltas, debug values, remote
// channels and GPS, fed as codec-built frames and reference frames.

#include "TelemetryHarness.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>

// A test here builds a fresh TelemetryHarness, feeds it frames and reads the result back from the
// session's own properties and signals or from the telemetry objects under its gimbal.
// Table-driven tests pair a _data function that fills rows with a body that runs once per row, and
// the harness is local to the body, so no state carries from row to row. feedStatus pushes the
// same flags through either of two messages, and changedEntries compares debug values before and
// after a frame. Signal spies are attached before the first frame because they count only later
// emissions. The metatype declaration lets QList<int> be a column type in the calibration table.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// Feeds one status through SYS_STATUS (or message 155 when compact is set).
void feedStatus(TelemetryHarness &h, uint16_t s, uint16_t e, bool compact, uint32_t calib = 0, uint16_t battery = 0)
{
    // The casts keep only the low eight bits of the flags and the calibration code, so both routes
    // mean the same only for values up to 0xFF: 0x0104 would arrive as 0x04. The caller has to
    // check that.
    if (compact) {
        mavlink::GimbalCompactStatus m;
        m.status_flags = uint8_t(s);
        m.error_flags = uint8_t(e);
        m.calibration_code = uint8_t(calib);
        m.battery_voltage = battery;
        h.feed(m);
    } else {
        // The flags travel in fields whose names say something else: status flags in
        // errors_count1, error flags in errors_count2 and the calibration code in the sensor
        // health word. errors_count3, the serial-port word, is left alone; serialPortFlags covers
        // it.
        mavlink::SysStatus m;
        m.errors_count1 = s;
        m.errors_count2 = e;
        m.onboard_control_sensors_health = calib;
        m.voltage_battery = battery;
        h.feed(m);
    }
}

// Entries that differ between two lists; a missing entry counts as undefined.
QList<int> changedEntries(const QVariantList &before, const QVariantList &after)
{
    QList<int> changed;
    for (int i = 0; i < std::max(before.size(), after.size()); ++i) {
        // value() gives an invalid QVariant past the end of the shorter list, where at() would be
        // out of range. The type is compared as well as the text, so an int 0 replaced by a float
        // 0 counts as a change although both print as 0.
        const QVariant a = before.value(i);
        const QVariant b = after.value(i);
        // Text comparison keeps a stored NaN equal to itself.
        if (a.type() != b.type() || a.toString() != b.toString())
            changed.append(i);
    }
    return changed;
}

} // namespace

// Qt Test runs the private slots in the order declared and finds a table by the slot's name plus
// _data, so the two names must be changed together or QFETCH finds no data.
class tst_telemetry : public QObject
{
    Q_OBJECT

private slots:
    void statusFlags_data();
    void statusFlags();
    void motorErrorAnnouncedOnChangeOnly();
    void statusSignals();
    void referenceStatusFrames();
    void serialPortFlags();
    void compactStatusBattery_data();
    void compactStatusBattery();
    void calibrationProgress_data();
    void calibrationProgress();
    void attitudeEncodersAndDeltas();
    void encodersIgnoredUnderVersion1();
    void debugValues_data();
    void debugValues();
    void gimbalDebugValuesAndReset();
    void rcChannelRouting_data();
    void rcChannelRouting();
    void rcChannelsBothSources();
    void gps();
};

// Expected decoding of status flags s and error flags e. The property columns
// are a string of letters, one per property that must be true:
//   I imu, t/r/p tilt/roll/pan encoder, T/R/P tilt/roll/pan phase,
//   a/b/c tilt/roll/pan angle, M motor error, V inverted.
// The frame flags are the ungated bits the model's status group shows:
//   i imu, t/r/p tilt/roll/pan, v inverted mount, h home search.
void tst_telemetry::statusFlags_data()
{
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("e");
    // The two low bits of s give the mode: in these rows 0 and 2 both read as 1, 1 reads as 2 and
    // 3 reads as 3. A status with no mode bits therefore expects 1, not 0.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("motors");
    QTest::addColumn<int>("batteryStatus");
    QTest::addColumn<QString>("trueProps");
    QTest::addColumn<QString>("trueFrameFlags");

    // 0x0013 is 0x0003 for mode 3 plus 0x0010 for the motors.
    QTest::newRow("0x0013: mapping, motors on") << 0x0013 << 0 << 3 << true << 0 << ""
                                                << "";
    QTest::newRow("follow") << 0x0001 << 0 << 2 << false << 0 << ""
                            << "";
    QTest::newRow("mode bits 2 read as lock") << 0x0002 << 0 << 1 << false << 0 << ""
                                              << "";
    QTest::newRow("battery low") << 0x0008 << 0 << 1 << false << 1 << ""
                                 << "";
    // s has 0x0004 clear, so none of the four e bits reaches a property, while the frame flags
    // show them all: bit 0 as i, 1 as t, 2 as r and 3 as p.
    QTest::newRow("encoder gate closed hides e bits 0-3") << 0x0010 << 0x000F << 1 << true << 0 << ""
                                                          << "itrp";
    QTest::newRow("encoder gate open") << 0x0004 << 0x000F << 1 << false << 0 << "ItrpM"
                                       << "itrp";
    // Tilt is the odd one out: its encoder bit sets t but not M, while roll and pan set M on their
    // own in the next two rows. The tilt phase and tilt angle rows further down do expect M.
    QTest::newRow("tilt encoder alone is no motor error") << 0x0004 << 0x0002 << 1 << false << 0 << "t"
                                                          << "t";
    QTest::newRow("roll encoder is a motor error") << 0x0004 << 0x0004 << 1 << false << 0 << "rM"
                                                   << "r";
    QTest::newRow("pan encoder is a motor error") << 0x0004 << 0x0008 << 1 << false << 0 << "pM"
                                                  << "p";
    QTest::newRow("imu alone is no motor error") << 0x0004 << 0x0001 << 1 << false << 0 << "I"
                                                 << "i";
    // With 0x4000 set, e bits 1 to 3 are read as phase errors instead of encoder errors. The frame
    // flags don't depend on the gate and still read trp.
    QTest::newRow("phase gate") << 0x4000 << 0x000E << 1 << false << 0 << "TRPM"
                                << "trp";
    QTest::newRow("tilt phase alone") << 0x4000 << 0x0002 << 1 << false << 0 << "TM"
                                      << "t";
    QTest::newRow("phase gate closed") << 0x0000 << 0x000E << 1 << false << 0 << ""
                                       << "trp";
    // 0x0380 is e bits 7, 8 and 9, one angle error per axis behind gate 0x8000. They have no
    // letter among the frame flags, so the last column stays empty.
    QTest::newRow("angle gate") << 0x8000 << 0x0380 << 1 << false << 0 << "abcM"
                                << "";
    QTest::newRow("tilt angle alone") << 0x8000 << 0x0080 << 1 << false << 0 << "aM"
                                      << "";
    // 0x4004 opens the encoder and phase gates but not the angle gate, which shows that the gates
    // don't stand in for one another.
    QTest::newRow("angle gate closed") << 0x4004 << 0x0380 << 1 << false << 0 << ""
                                       << "";
    QTest::newRow("inverted mode") << 0x2000 << 0 << 1 << false << 0 << "V"
                                   << "";
    // e bits 5 and 6 need no gate to show as v and h. The V property comes from s bit 0x2000
    // instead, so it stays false here.
    QTest::newRow("inverted and search-home frame flags") << 0x0000 << 0x0060 << 1 << false << 0 << ""
                                                          << "vh";
    // With all gates open, e bits 1 to 3 count as encoder and phase errors at the same time, hence
    // both trp and TRP.
    QTest::newRow("every bit set") << 0xFFFF << 0xFFFF << 3 << true << 1 << "ItrpTRPabcMV"
                                   << "itrpvh";
}

// Runs a row through SYS_STATUS and, if both words fit in a byte, again through message 155,
// expecting the same decoding from both. Rows that use the gates 0x2000, 0x4000 or 0x8000 run
// through SYS_STATUS only.
void tst_telemetry::statusFlags()
{
    QFETCH(int, s);
    QFETCH(int, e);
    QFETCH(int, mode);
    QFETCH(bool, motors);
    QFETCH(int, batteryStatus);
    QFETCH(QString, trueProps);
    QFETCH(QString, trueFrameFlags);

    // Message 155 carries the flags in single bytes.
    const bool compactFits = s <= 0xFF && e <= 0xFF;
    for (bool compact : {false, true}) {
        if (compact && !compactFits)
            continue;
        // A new harness for each route, so that the second pass can't succeed on state the first
        // one left behind.
        TelemetryHarness h;
        feedStatus(h, uint16_t(s), uint16_t(e), compact);
        GimbalSession &m = *h.session;
        // Only the QVERIFY2 messages carry the route; a failing QCOMPARE doesn't tell which of the
        // two was being run.
        const QString via = compact ? QStringLiteral(" via 155") : QStringLiteral(" via SYS_STATUS");

        Gimbal *g = m.gimbal();
        QCOMPARE(g->mode()->mode(), mode);
        QVERIFY2(g->status()->motorsOn() == motors, qPrintable(via));
        QCOMPARE(m.batteryStatus(), batteryStatus);
        QCOMPARE(g->battery()->good(), batteryStatus == 0);

        // The lookup is case-sensitive, which keeps t (encoder) apart from T (phase). It checks
        // both ways: a letter that is absent from the column demands that its property be false.
        const QList<QPair<QChar, bool>> props = {
            {'I', m.isImuError()},        {'t', m.isTiltEncoderError()}, {'r', m.isRollEncoderError()},
            {'p', m.isPanEncoderError()}, {'T', m.isTiltPhaseError()},   {'R', m.isRollPhaseError()},
            {'P', m.isPanPhaseError()},   {'a', m.isTiltAngleError()},   {'b', m.isRollAngleError()},
            {'c', m.isPanAngleError()},   {'M', m.isMotorHasError()},    {'V', m.isInvertedMode()},
        };
        for (const auto &p : props)
            QVERIFY2(p.second == trueProps.contains(p.first),
                     qPrintable(QStringLiteral("property %1%2").arg(p.first).arg(via)));

        const StatusTelemetry *st = g->status();
        const QList<QPair<QChar, bool>> frame = {
            {'i', st->imuError()}, {'t', st->tiltError()},          {'r', st->rollError()},
            {'p', st->panError()}, {'v', st->invertedMountError()}, {'h', st->homeSearchError()},
        };
        for (const auto &f : frame)
            QVERIFY2(f.second == trueFrameFlags.contains(f.first),
                     qPrintable(QStringLiteral("frame flag %1%2").arg(f.first).arg(via)));
    }
}

// Traces one error through four statuses: it appears, repeats, widens to a second axis and clears.
// The motor error goes false, true, true, true, false, so only the first and the last status may
// announce it.
void tst_telemetry::motorErrorAnnouncedOnChangeOnly()
{
    TelemetryHarness h;
    QSignalSpy motor(h.session.get(), &GimbalSession::isMotorHasErrorChanged);
    QSignalSpy rollEncoder(h.session.get(), &GimbalSession::isRollEncoderErrorChanged);

    feedStatus(h, 0x0004, 0x0004, false); // roll encoder error
    feedStatus(h, 0x0004, 0x0004, false); // the same again
    // Sent through message 155 on purpose: the remembered motor error is shared by both messages,
    // so a change of route alone must not announce it again.
    feedStatus(h, 0x0004, 0x0006, true);  // tilt joins, still an error
    feedStatus(h, 0x0004, 0x0000, false); // cleared

    QCOMPARE(motor.count(), 2);
    QCOMPARE(motor.at(0).at(0).toBool(), true);
    QCOMPARE(motor.at(1).at(0).toBool(), false);
    // The per-axis properties announce themselves with every status.
    QCOMPARE(rollEncoder.count(), 4);
    QCOMPARE(rollEncoder.last().at(0).toBool(), false);
}

// Separates signals that come with each matching status from those tied to a change or a single
// bit. The order of the four statuses is what produces the counts below.
void tst_telemetry::statusSignals()
{
    TelemetryHarness h;
    GimbalSession *m = h.session.get();
    QSignalSpy calibrating(m, &GimbalSession::calibratingMotor);
    QSignalSpy calibrated(m, &GimbalSession::motorCalibrationFinished);
    QSignalSpy homeStart(m, &GimbalSession::startSearchingHome);
    QSignalSpy homeDone(m, &GimbalSession::doneSearchingHome);
    QSignalSpy homeStatus(m, &GimbalSession::statusSearchingHome);
    QSignalSpy homeFinished(m, &GimbalSession::statusSearchingHomeFinished);
    QSignalSpy loaded(m, &GimbalSession::init_load_status_done);
    QSignalSpy battery(m, &GimbalSession::batteryStatusChanged);
    QSignalSpy inverted(m, &GimbalSession::isInvertedModeChanged);

    // 0x0020 is the calibration bit and stays set for two statuses; 0x0100 starts the home search
    // and is set in this one only.
    feedStatus(h, 0x0020 | 0x0100, 0, false); // motor calibration, home search starts
    QCOMPARE(loaded.count(), 1);
    feedStatus(h, 0x0020 | 0x2000, 0, false); // still calibrating, now inverted
    feedStatus(h, 0x0200, 0, false);          // done searching home
    feedStatus(h, 0x0000, 0, true);

    // Calibration is on in the first two statuses and off in the last two. Two
    // motorCalibrationFinished signals, not one, show that it repeats while the bit is clear
    // rather than marking the moment of change.
    QCOMPARE(calibrating.count(), 2);
    QCOMPARE(homeStatus.count(), 2);
    QCOMPARE(calibrated.count(), 2);
    QCOMPARE(homeFinished.count(), 2);
    QCOMPARE(homeStart.count(), 1);
    QCOMPARE(homeDone.count(), 1);
    QCOMPARE(battery.count(), 4);  // announced with every status
    QCOMPARE(inverted.count(), 2); // on, then off again
    QCOMPARE(loaded.count(), 1);   // once per run, whichever message came first
}

// Status frames of the independent reference set.
void tst_telemetry::referenceStatusFrames()
{
    {
        TelemetryHarness h;
        const QByteArray frame = TelemetryHarness::vector(QStringLiteral("sys status"));
        // Stops here if the named frame is not found, instead of failing later with value
        // mismatches that would be hard to place.
        QVERIFY(!frame.isEmpty());
        h.feedBytes(frame);
        // health 1, load 321, voltage 12340, flags 0x13 / 0x02 / 0x06
        Gimbal *g = h.session->gimbal();
        // 0x13 decodes as in the first row of statusFlags_data: mode 3 with the motors on.
        QCOMPARE(g->mode()->mode(), 3);
        QCOMPARE(g->status()->motorsOn(), true);
        QCOMPARE(g->battery()->raw(), 12340);
        QCOMPARE(g->status()->load(), 321);
        // e is 0x02, the tilt bit, but 0x13 has the encoder gate 0x0004 clear.
        QCOMPARE(g->status()->tiltError(), true);         // the frame flag shows e bit 1 ...
        QCOMPARE(h.session->isTiltEncoderError(), false); // ... the gated property does not
        // The third word, 0x06, has bit 1 for port 2 and bit 2 for port 4.
        QCOMPARE(g->status()->com2Error(), true);
        QCOMPARE(g->status()->com4Error(), true);
    }
    {
        // This needs its own harness: the load of 321 and the port errors from the block above
        // would otherwise still stand and break the checks for 0 and false.
        TelemetryHarness h;
        const QByteArray frame = TelemetryHarness::vector(QStringLiteral("gimbal compact status (155)"));
        QVERIFY(!frame.isEmpty());
        h.feedBytes(frame);
        Gimbal *g = h.session->gimbal();
        QCOMPARE(g->mode()->mode(), 3);
        QCOMPARE(g->battery()->raw(), 12340); // 12340.9 truncated
        QCOMPARE(g->status()->tiltError(), true);
        // Serial-port health and load come from SYS_STATUS only.
        QVERIFY(g->status()->known());
        // portsKnown is what tells "not reported" from "no error"; com2Error reads false in both
        // cases.
        QVERIFY(!g->status()->portsKnown());
        QCOMPARE(g->status()->load(), 0);
        QCOMPARE(g->status()->com2Error(), false);
    }
}

void tst_telemetry::serialPortFlags()
{
    struct Step
    {
        uint16_t flags;
        bool com2;
        bool com4;
    };
    // Bit 1 gates bit 2; with bit 1 clear port 4 keeps what it had.
    const Step steps[] = {
        {0x0004, false, false}, {0x0002, true, false}, {0x0006, true, true},
        {0x0004, false, true},  {0xFFF9, false, true}, {0xFFFF, true, true},
    };
    // One harness serves all steps because port 4 depends on the step before: 0x0006 sets it, then
    // 0x0004 and 0xFFF9, both with bit 1 clear, leave it true while port 2 drops to false. Moving
    // a step changes what the following ones must expect.
    TelemetryHarness h;
    for (const Step &step : steps) {
        mavlink::SysStatus m;
        m.errors_count3 = step.flags;
        h.feed(m);
        const StatusTelemetry *st = h.session->gimbal()->status();
        QVERIFY(st->portsKnown());
        QCOMPARE(st->com2Error(), step.com2);
        QCOMPARE(st->com4Error(), step.com4);
    }
}

void tst_telemetry::compactStatusBattery_data()
{
    QTest::addColumn<float>("voltage");
    QTest::addColumn<int>("raw");

    QTest::newRow("millivolts truncated") << 12340.9f << 12340;
    // 11.8 becomes 11, not 11800: the value is cut to a whole number without any change of unit.
    QTest::newRow("volts truncated") << 11.8f << 11;
    QTest::newRow("negative") << -5.0f << 0;
    // Converting a float that doesn't fit, or NaN, to an integer is undefined in C++, so these
    // rows pin a definite result. A finite value that is too large stops at 65535, whereas
    // infinity gives 0.
    QTest::newRow("beyond the word") << 1.0e9f << 65535;
    QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << 0;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0;
}

void tst_telemetry::compactStatusBattery()
{
    QFETCH(float, voltage);
    QFETCH(int, raw);
    TelemetryHarness h;
    mavlink::GimbalCompactStatus m;
    m.battery_voltage = voltage;
    h.feed(m);
    QCOMPARE(h.session->gimbal()->battery()->raw(), raw);
}

// kind: "gyro", "accel", "six" (six-position), "gyro+six" (one after the
// other) or "" (no calibration started).
void tst_telemetry::calibrationProgress_data()
{
    QTest::addColumn<QString>("kind");
    // One status is fed per code, in this order.
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QList<int>>("finished");    // calibImuFinishedChanged, 1 true / 0 false
    QTest::addColumn<QList<int>>("sixSurfaces"); // calibImu_6Surfaces_FinishedChanged

    // The leading 0 comes before the calibration runs and must not count as success. Code 1 marks
    // it as running, and the return to 0 then reports true, once.
    QTest::newRow("gyro 0 1 1 0 succeeds once")
        << "gyro" << QList<int>{0, 1, 1, 0} << false << QList<int>{1} << QList<int>{};
    QTest::newRow("gyro 0 1 7 fails once") << "gyro" << QList<int>{0, 1, 7} << false << QList<int>{0} << QList<int>{};
    QTest::newRow("gyro via 155") << "gyro" << QList<int>{0, 1, 0} << true << QList<int>{1} << QList<int>{};
    QTest::newRow("accel 0 1 1 0 succeeds")
        << "accel" << QList<int>{0, 1, 1, 0} << false << QList<int>{1} << QList<int>{};
    // Code 7 ends the calibration as failed even when no 1 came before it.
    QTest::newRow("accel failing before running")
        << "accel" << QList<int>{0, 7} << true << QList<int>{0} << QList<int>{};
    // Zeros before the 1 are only waiting, and 3 ends nothing, so neither signal is expected.
    QTest::newRow("gyro still waiting") << "gyro" << QList<int>{0, 0, 0, 1, 3} << false << QList<int>{} << QList<int>{};
    // 1 then 0 completes the gyro run. With no run open any more, the 5 goes out through the
    // six-surface signal, as it does when idle.
    QTest::newRow("gyro then the screen follows")
        << "gyro" << QList<int>{1, 0, 5} << false << QList<int>{1} << QList<int>{5};
    // 200 is neither success nor failure and leaves the run open for the 0 that follows. It fits
    // in a byte, so message 155 can carry it.
    QTest::newRow("gyro out-of-range code waits")
        << "gyro" << QList<int>{0, 1, 200, 0} << true << QList<int>{1} << QList<int>{};
    QTest::newRow("six-position follows codes")
        << "six" << QList<int>{2, 3, 4} << false << QList<int>{} << QList<int>{2, 3, 4};
    // The six-position start follows a gyro start that never reached code 1. The first 0 is
    // reported nowhere, 1 and 2 go to the six-surface signal, and the abandoned gyro run must not
    // report a result.
    QTest::newRow("six-position after an unconfirmed gyro start")
        << "gyro+six" << QList<int>{0, 1, 2} << false << QList<int>{} << QList<int>{1, 2};
    QTest::newRow("idle follows codes") << "" << QList<int>{0, 6} << false << QList<int>{} << QList<int>{0, 6};
}

void tst_telemetry::calibrationProgress()
{
    QFETCH(QString, kind);
    QFETCH(QList<int>, codes);
    QFETCH(bool, compact);
    QFETCH(QList<int>, finished);
    QFETCH(QList<int>, sixSurfaces);

    TelemetryHarness h;
    // Both spies are in place before a calibration is started, so a signal sent by the start call
    // itself would also be caught.
    QSignalSpy finishedSpy(h.session.get(), &GimbalSession::calibImuFinishedChanged);
    QSignalSpy sixSpy(h.session.get(), &GimbalSession::calibImu_6Surfaces_FinishedChanged);
    if (kind.startsWith(QLatin1String("gyro")))
        h.session->calibGyro();
    else if (kind == QLatin1String("accel"))
        h.session->calibAccel();
    // A separate if, not another else: "gyro+six" matches both tests and has to start the two
    // calibrations one after the other. The empty kind matches none.
    if (kind.endsWith(QLatin1String("six")))
        h.session->calibAccel_6pos();

    for (int code : codes)
        feedStatus(h, 0, 0, compact, uint32_t(code));

    // Flattened to plain lists, so that one comparison checks the number, the order and the values
    // of the signals.
    QList<int> gotFinished, gotSix;
    for (const auto &args : finishedSpy)
        gotFinished.append(args.at(0).toBool() ? 1 : 0);
    for (const auto &args : sixSpy)
        gotSix.append(args.at(0).toInt());
    QCOMPARE(gotFinished, finished);
    QCOMPARE(gotSix, sixSurfaces);
}

void tst_telemetry::attitudeEncodersAndDeltas()
{
    TelemetryHarness h;
    QSignalSpy delta(h.session.get(), &GimbalSession::monitor_deltaChanged);
    // The three frames go into one harness, since each fills a different part of the gimbal:
    // attitude, encoders and IMU deltas.
    for (const char *name : {"attitude", "mount status encoders", "raw imu deltas"}) {
        const QByteArray frame = TelemetryHarness::vector(QString::fromLatin1(name));
        QVERIFY2(!frame.isEmpty(), name);
        h.feedBytes(frame);
    }

    Gimbal *g = h.session->gimbal();
    // roll 0.1, pitch -0.5, yaw 3 radians
    QVERIFY(std::fabs(g->attitude()->tilt() - -28.64788976) < 1e-5);
    // Radians times 180 / pi: 0.1 gives 5.729578 and 3 gives 171.8873. A tolerance is used because
    // the conversion rounds.
    QVERIFY(std::fabs(g->attitude()->roll() - 5.729578) < 1e-5);
    QVERIFY(std::fabs(g->attitude()->pan() - 171.8873385) < 1e-4);
    // encoders 1024, -2048, 4095
    QCOMPARE(g->encoders()->tilt(), 1024);
    // A negative reading must keep its sign and not wrap to a large positive number.
    QCOMPARE(g->encoders()->roll(), -2048);
    QCOMPARE(g->encoders()->pan(), 4095);
    // deltas x100: 12, -250, 99; IMU type 1
    QCOMPARE(g->imu()->tiltDelta(), 0.12);
    // Hundredths on the wire: -250 / 100 is -2.5.
    QCOMPARE(g->imu()->rollDelta(), -2.5);
    QCOMPARE(g->imu()->panDelta(), 0.99);
    QCOMPARE(g->imu()->imuType(), 1);
    // Three frames were fed, yet the delta signal comes only once.
    QCOMPARE(delta.count(), 1);
    QCOMPARE(delta.at(0).at(0).toBool(), true);
}

void tst_telemetry::encodersIgnoredUnderVersion1()
{
    TelemetryHarness h;
    // This has to come first: the heartbeat switches the session to version 1, and that decides
    // how message 158 is read.
    h.feedBytes(TelemetryHarness::vector(QStringLiteral("gimbal heartbeat v1 framing")));
    QVERIFY(h.session->isMavlinkV1Protocol());
    // Under version 1 message 158 is the unique device id, not encoders.
    h.feedBytes(TelemetryHarness::vector(QStringLiteral("v1 unique device id in 158")));
    // known() still being false shows that the frame did not touch the encoders at all, which a
    // check for zero values could not tell.
    QVERIFY(!h.session->gimbal()->encoders()->known());
    QVERIFY(h.session->gimbal()->uniqueId().startsWith(QLatin1String("11 - 22 - 33 - ")));
}

void tst_telemetry::debugValues_data()
{
    QTest::addColumn<int>("ind");
    QTest::addColumn<int>("index"); // in the debug values, -1: nothing changes

    QTest::newRow("ind 0") << 0 << 0;
    QTest::newRow("ind 6") << 6 << 6;
    // 7 is a gap inside the range, unlike 14 and 255, which lie past the last of the 14 entries.
    QTest::newRow("ind 7 ignored") << 7 << -1;
    QTest::newRow("ind 8") << 8 << 8;
    QTest::newRow("ind 13") << 13 << 13;
    QTest::newRow("ind 14 ignored") << 14 << -1;
    QTest::newRow("ind 255 ignored") << 255 << -1;
}

void tst_telemetry::debugValues()
{
    QFETCH(int, ind);
    QFETCH(int, index);
    TelemetryHarness h;
    const DebugTelemetry *debug = h.session->gimbal()->debug();
    // Taken before the frame, so that the comparison below shows which entries moved and not
    // merely that the expected one did.
    const QVariantList before = debug->values();
    mavlink::Debug m;
    m.ind = uint8_t(ind);
    m.value = -7.25f;
    h.feed(m);

    const QList<int> changed = changedEntries(before, debug->values());
    if (index < 0) {
        QCOMPARE(changed, QList<int>{});
    } else {
        // Exactly one entry may differ, so a value that also spilled into a neighbour would fail
        // here. -7.25 has an exact binary form, which allows the equality check on the next line.
        QCOMPARE(changed, QList<int>{index});
        QCOMPARE(debug->values().at(index).toFloat(), -7.25f);
    }
}

void tst_telemetry::gimbalDebugValuesAndReset()
{
    TelemetryHarness h;
    Gimbal *g = h.session->gimbal();
    // Puts 2.5 into entry 3 first, so that the 0 expected there after message 156 proves an
    // overwrite and not an entry that was never set.
    h.feedBytes(TelemetryHarness::vector(QStringLiteral("debug ind 3")));
    QCOMPARE(g->debug()->values().value(3).toFloat(), 2.5f);

    // 1.5, -2, 3.25, 0 and words 100, 200, 300, 400
    h.feedBytes(TelemetryHarness::vector(QStringLiteral("gimbal debug values (156)")));
    const QVariantList values = g->debug()->values();
    QCOMPARE(values.value(0).toFloat(), 1.5f);
    QCOMPARE(values.value(1).toFloat(), -2.0f);
    QCOMPARE(values.value(2).toFloat(), 3.25f);
    QCOMPARE(values.value(3).toFloat(), 0.0f);
    // The four words land in entries 4 to 7, including entry 7, which a DEBUG message can't set.
    // The first three also become the encoder readings for tilt, roll and pan.
    const int words[] = {100, 200, 300, 400};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(values.value(4 + i), QVariant(words[i]));
    QCOMPARE(g->encoders()->tilt(), 100);
    QCOMPARE(g->encoders()->roll(), 200);
    QCOMPARE(g->encoders()->pan(), 300);

    // Entry 10 lies beyond the eight that message 156 fills, so the reset is shown to clear values
    // from both sources.
    mavlink::Debug high;
    high.ind = 10;
    high.value = 9;
    h.feed(high);
    QCOMPARE(g->debug()->values().value(10).toFloat(), 9.0f);
    h.session->resetDebugValue();
    const QVariantList reset = g->debug()->values();
    QCOMPARE(reset.size(), 14);
    for (int i = 0; i < reset.size(); ++i)
        QVERIFY2(reset.at(i) == QVariant(0), qPrintable(QString::number(i)));
    QCOMPARE(g->encoders()->tilt(), 100); // encoders stay
}

void tst_telemetry::rcChannelRouting_data()
{
    QTest::addColumn<int>("channel");
    // A QVariant rather than an int, so that "no such channel" can be told from a channel that
    // reads 0.
    QTest::addColumn<QVariant>("value"); // undefined: no such channel

    QTest::newRow("channel 1") << 1 << QVariant(1001);
    QTest::newRow("channel 10") << 10 << QVariant(1010);
    QTest::newRow("channel 18") << 18 << QVariant(1018);
    // Channels count from 1 to 18, which puts 0, 19 and -3 just outside or below the range.
    QTest::newRow("channel 0") << 0 << QVariant();
    QTest::newRow("channel 19") << 19 << QVariant();
    QTest::newRow("negative channel") << -3 << QVariant();
}

// The screens look a selected channel up by its number on the model.
void tst_telemetry::rcChannelRouting()
{
    QFETCH(int, channel);
    QFETCH(QVariant, value);

    TelemetryHarness h;
    const RcTelemetry *rc = h.session->gimbal()->rc();
    QCOMPARE(rc->channel(1), QVariant()); // nothing before the first frame

    // Channel n carries 1000 + n.
    mavlink::RcChannels m;
    // The array counts from 0 and the channels from 1: index 9 holds 1010, which is channel 10.
    for (int i = 0; i < 18; ++i)
        m.chan_raw[i] = uint16_t(1001 + i);
    h.feed(m);

    QVERIFY(rc->known());
    QCOMPARE(rc->channels().size(), 18);
    QCOMPARE(rc->channel(channel), value);
}

// The standard RC_CHANNELS and the gimbal's signed message 152 land alike.
void tst_telemetry::rcChannelsBothSources()
{
    TelemetryHarness h;
    QSignalSpy wheel(h.session.get(), &GimbalSession::scroll_wheel_changed);
    const RcTelemetry *rc = h.session->gimbal()->rc();
    h.feedBytes(TelemetryHarness::vector(QStringLiteral("rc channels")));
    QCOMPARE(rc->channel(3), QVariant(1200));
    // 65535 must come through unsigned here, while message 152 below brings -600. No single 16-bit
    // type holds both, so the stored value has to be wider.
    QCOMPARE(rc->channel(18), QVariant(65535));

    h.feedBytes(TelemetryHarness::vector(QStringLiteral("gimbal rc values (152)")));
    QCOMPARE(rc->channel(3), QVariant(-600));
    QCOMPARE(rc->channel(18), QVariant(900));

    // A short 152 reads the missing channels as zero.
    mavlink_message_t shortRc;
    // Built by hand to get a length of 4 bytes, room for two 16-bit channels. The bytes set below
    // are the low ones, as MAVLink sends the low byte first.
    shortRc.msgid = 152;
    shortRc.len = 4;
    shortRc.payload[0] = 0x10; // channel 1 = 16
    shortRc.payload[2] = 0x20; // channel 2 = 32
    // Finalizing comes after the id, length and payload are filled in, because the frame's
    // checksum covers them.
    h.gimbal.finalize(shortRc, 10, 154, false);
    h.feedBytes(MavlinkFrame::toBytes(shortRc));
    QCOMPARE(rc->channel(1), QVariant(16));
    QCOMPARE(rc->channel(2), QVariant(32));
    // Channel 3 was -600 a moment ago, so 0 shows that a missing channel is cleared and doesn't
    // keep its old value.
    QCOMPARE(rc->channel(3), QVariant(0));

    // One signal per frame, from either message, carrying channel 10. The short frame ends before
    // that channel, hence the last value of 0.
    QCOMPARE(wheel.count(), 3);
    QCOMPARE(wheel.at(0).at(0).toInt(), 1900); // channel 10
    QCOMPARE(wheel.at(1).at(0).toInt(), 100);
    QCOMPARE(wheel.at(2).at(0).toInt(), 0);
}

void tst_telemetry::gps()
{
    TelemetryHarness h;
    QSignalSpy sats(h.session.get(), &GimbalSession::satelliteNumberChanged);
    QSignalSpy fixed(h.session.get(), &GimbalSession::gpsFixedChanged);
    mavlink::GpsRawInt m;
    m.fix_type = 3;
    m.satellites_visible = 9;
    m.lat = 473977420;
    h.feed(m);
    // The fix stays at 3 while the satellite count changes, so the second frame shows whether an
    // unchanged fix is announced again.
    m.satellites_visible = 255;
    h.feed(m);

    QCOMPARE(h.session->gpsFixed(), 3);
    // 255 is passed on as it came, with no special meaning given to it.
    QCOMPARE(h.session->satelliteNumber(), 255);
    QCOMPARE(sats.count(), 2);
    QCOMPARE(sats.at(0).at(0).toInt(), 9);
    // Two signals for the same fix of 3: it is announced with each frame, not on change.
    QCOMPARE(fixed.count(), 2);
    // Read by name as well, the way a property binding does; an unknown name would give an invalid
    // QVariant and so 0.
    QCOMPARE(h.session->property("satelliteNumber").toInt(), 255);
}

// Supplies main() with an application object. The moc include after it is needed because a class
// with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(tst_telemetry)
#include "tst_telemetry.moc"
