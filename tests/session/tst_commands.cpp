// The session's commands as they leave on the wire (checked byte for byte
// against the independent reference frames where one exists), the version-1
// legacy forms, the auto-tune acknowledgement and the module firmware transfer.

#include "TelemetryHarness.h"

#include <QSignalSpy>
#include <QtTest>

#include <array>
#include <climits>
#include <functional>

using CommandParams = std::array<float, 7>;
// The alias is what makes this macro usable: std::array<float, 7> written in place would be split
// at its comma into two macro arguments. The declaration lets a CommandParams travel as a column
// of a QtTest data table and come back through QFETCH.
Q_DECLARE_METATYPE(CommandParams)

namespace {

// The data tables carry an Operation as a plain int, which QtTest can store without registering
// the type, and the tests cast it back. perform() turns a value into the session call and
// msgidOf() into the message to wait for, so a new value has to be handled in both.
enum Operation {
    MotorOn,
    MotorOff,
    ModeFollow,
    AutoTuneStart,
    AutoTuneStop,
    Gyro,
    Accel,
    SixPosition,
    AccelTuning,
    AccelTuningEnd,
    MotorCalibration,
    SaveHome,
    RollTest,
    AngleControl,
    RebootGimbal,
    RebootPayload,
    ModuleRequest,
    ModuleChunkAt90,
    ModuleChunkAt180,
    ModuleEnd,
};

// 200 bytes matching both reference chunks: offsets 90 to 179 hold
// (7 i + 141) mod 256, offsets 180 to 199 hold 1 to 20.
QVector<uint8_t> referenceImage()
{
    // The two formulas meet without overlap: offset 90 gives (630 + 141) mod 256 = 3, offset 179
    // gives 114, offset 180 starts again at 1 and offset 199 ends at 20. Changing either one
    // breaks the byte comparison with the stored chunk frames.
    QVector<uint8_t> image(200);
    for (int i = 0; i < 200; ++i)
        image[i] = i < 180 ? uint8_t((7 * i + 141) % 256) : uint8_t(i - 179);
    return image;
}

QVector<uint8_t> patternImage(int size)
{
    // Since 31 is odd, the values repeat only after 256 bytes (7, 38, 69 and so on), so a chunk
    // taken from an offset wrong by 1 or by 90 differs from the expected bytes. Size 0 gives an
    // empty image.
    QVector<uint8_t> image(size);
    for (int i = 0; i < size; ++i)
        image[i] = uint8_t(i * 31 + 7);
    return image;
}

// The arguments here are part of the expectations: the reference frames and field tables hold the
// bytes for exactly these values, such as tilt -10, pan 30, roll 0. There is no default branch, so
// a compiler that checks enum switches can point out an operation added without a call.
void perform(GimbalSession &m, Operation op)
{
    switch (op) {
    case MotorOn:
        m.motorPowerEnable(1);
        break;
    case MotorOff:
        m.motorPowerEnable(0);
        break;
    case ModeFollow:
        m.systemMode(2);
        break;
    case AutoTuneStart:
        m.runAutoTune(true);
        break;
    case AutoTuneStop:
        m.runAutoTune(false);
        break;
    case Gyro:
        m.calibGyro();
        break;
    case Accel:
        m.calibAccel();
        break;
    case SixPosition:
        m.calibAccel_6pos();
        break;
    case AccelTuning:
        m.calibAccel_tuning(1.5f, -0.5f, 0.0f);
        break;
    case AccelTuningEnd:
        m.calibAccel_tuning_end();
        break;
    case MotorCalibration:
        m.calibMotor();
        break;
    case SaveHome:
        m.saveHomeOffset();
        break;
    case RollTest:
        m.startRollTesting();
        break;
    case AngleControl:
        m.send_control_command(-10, 30, 0);
        break;
    case RebootGimbal:
        m.sendRebootGimbal();
        break;
    case RebootPayload:
        m.sendReboot_Payload();
        break;
    case ModuleRequest:
        m.sendModuleUpdateRequest();
        break;
    // The three chunk operations need an image loaded beforehand. With the 200 bytes of
    // referenceImage(), offset 90 yields a full chunk, offset 180 the last 20 bytes, and offset
    // 200, one past the last byte, the end message instead of data.
    case ModuleChunkAt90:
        m.sendModuleFirmwareData(90);
        break;
    case ModuleChunkAt180:
        m.sendModuleFirmwareData(180);
        break;
    case ModuleEnd:
        m.sendModuleFirmwareData(200);
        break;
    }
}

// ModuleEnd makes the same session call as the chunks but leaves as a different message, which is
// why it has a case of its own. Everything not listed falls to COMMAND_LONG, so an operation with
// another message and no case here would leave the test waiting for the wrong id.
uint32_t msgidOf(Operation op)
{
    switch (op) {
    case ModuleRequest:
        return mavlink::LogRequestData::kId;
    case ModuleChunkAt90:
    case ModuleChunkAt180:
        return mavlink::LogData::kId;
    case ModuleEnd:
        return mavlink::LogRequestEnd::kId;
    default:
        return mavlink::CommandLong::kId;
    }
}

// The module asking for the chunk at `offset`.
void moduleAsks(TelemetryHarness &h, uint32_t offset)
{
    // The target 240/250 is the system and component the session itself sends from under learned
    // addressing, as commandFields checks. The count is the full 90 bytes even near the end of the
    // image; the session shortens the last chunk itself.
    mavlink::LogRequestData ask;
    ask.ofs = offset;
    ask.count = 90;
    ask.target_system = 240;
    ask.target_component = 250;
    h.feed(ask);
}

} // namespace

// QtTest pairs each test with the table whose name is the test's plus _data, so the two must be
// renamed together. Each test builds its own harness and session, which keeps addressing, sequence
// numbers and loaded images from leaking into the next one.
class tst_commands : public QObject
{
    Q_OBJECT

private slots:
    void referenceFrames_data();
    void referenceFrames();
    void commandFields_data();
    void commandFields();
    void angleConfirmationByte_data();
    void angleConfirmationByte();
    void fixedAddressingAndRebootTarget();
    void version1LegacyMessages();
    void version1ControlRegister();
    void version2ControlCommands_data();
    void version2ControlCommands();
    void autoTuneAcknowledgement_data();
    void autoTuneAcknowledgement();
    void autoTuneReferenceAck();
    void autoTunePausesIdentityPolling();
    void moduleTransferOf200Bytes();
    void moduleRequestEdges_data();
    void moduleRequestEdges();
    void moduleDrivesWholeImage_data();
    void moduleDrivesWholeImage();
    void moduleWithoutImage();
};

void tst_commands::referenceFrames_data()
{
    // Each row ties an operation to the name of a stored reference frame. The second column is a
    // lookup key for TelemetryHarness::vector, so its text must match the stored name exactly,
    // whereas the row name is free.
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("vector");

    QTest::newRow("motor power") << int(MotorOn) << "motor power on";
    QTest::newRow("system mode") << int(ModeFollow) << "system mode follow";
    QTest::newRow("auto-tune start") << int(AutoTuneStart) << "auto-tune start learned";
    QTest::newRow("gyro calibration") << int(Gyro) << "gyro calibration";
    QTest::newRow("accel tuning") << int(AccelTuning) << "accel tuning";
    QTest::newRow("motor calibration") << int(MotorCalibration) << "motor calibration";
    QTest::newRow("angle control") << int(AngleControl) << "angle control tilt -10 pan 30 roll 0";
    QTest::newRow("reboot gimbal") << int(RebootGimbal) << "reboot gimbal";
    QTest::newRow("reboot payload") << int(RebootPayload) << "reboot payload";
    QTest::newRow("module update request") << int(ModuleRequest) << "module update request 200 bytes";
    QTest::newRow("module chunk at 90") << int(ModuleChunkAt90) << "module chunk 90 bytes at 90";
    QTest::newRow("module chunk at 180") << int(ModuleChunkAt180) << "module chunk 20 bytes at 180";
    QTest::newRow("module update end") << int(ModuleEnd) << "module update end";
}

void tst_commands::referenceFrames()
{
    QFETCH(int, op);
    QFETCH(QString, vector);
    // The sequence number is a header byte and is covered by the checksum, so two otherwise equal
    // frames differ in several bytes when it differs. The lookup therefore also returns the number
    // the reference was built with, and the session is brought to it before it sends.
    int seq = -1;
    const QByteArray expected = TelemetryHarness::vector(vector, &seq);
    // An empty result means there is no frame to compare with; failing here names the vector,
    // where the later comparison would only show a hex mismatch.
    QVERIFY2(!expected.isEmpty(), qPrintable(vector));

    TelemetryHarness h;
    h.learnTarget(10, 154);
    // The gimbal tells its unique id, which ends the identity queries of the connection.
    mavlink::ModuleInfo id;
    id.selector = mavlink::ModuleInfo::UniqueId;
    h.feed(id.toAuthKey());
    // The queue has to be empty before the sequence is aligned. A frame still waiting in it would
    // go out between the alignment and the operation, take the aligned number and shift the tested
    // frame by one.
    QTRY_COMPARE_WITH_TIMEOUT(h.session->sendQueueLength(), 0, TestEnv::kSettleMs);
    // The image is loaded for every row to keep the setup the same; only the module operations use
    // it, for the announced size of 200 and for the chunk contents.
    h.session->SlotHandleIntelHexData(referenceImage());
    QVERIFY(h.alignSequence(uint8_t(seq)));
    // Marking after the alignment keeps frames sent during the setup out of the search, so the
    // wait below finds the frame of this operation even when an earlier one had the same message
    // id.
    h.mark();
    perform(*h.session, Operation(op));
    EmittedFrame frame;
    QVERIFY(h.waitFor(msgidOf(Operation(op)), &frame));
    QCOMPARE(frame.bytes.toHex(), expected.toHex());
}

void tst_commands::commandFields_data()
{
    // These are the operations without a row in referenceFrames_data, so they are checked field by
    // field. Several share a command number and differ in param7 alone: 42503 carries 2, 0 or 4,
    // and 179 carries 2 or 3. That is why all seven parameters are compared, not just the command.
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("command");
    QTest::addColumn<CommandParams>("params");

    using P = CommandParams;
    QTest::newRow("motor power off") << int(MotorOff) << 31010 << P{0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("accelerometer") << int(Accel) << 42503 << P{0, 0, 0, 0, 0, 0, 2};
    QTest::newRow("six-position") << int(SixPosition) << 42503 << P{0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("accel tuning end") << int(AccelTuningEnd) << 42503 << P{0, 0, 0, 0, 0, 0, 4};
    QTest::newRow("save home offset") << int(SaveHome) << 179 << P{0, 0, 0, 0, 0, 0, 2};
    QTest::newRow("roll test") << int(RollTest) << 179 << P{0, 0, 0, 0, 0, 0, 3};
    QTest::newRow("auto-tune stop") << int(AutoTuneStop) << 31012 << P{0, 0, 0, 0, 0, 0, 0};
}

void tst_commands::commandFields()
{
    QFETCH(int, op);
    QFETCH(int, command);
    QFETCH(CommandParams, params);

    TelemetryHarness h;
    h.learnTarget(10, 154);
    h.mark();
    perform(*h.session, Operation(op));
    EmittedFrame frame;
    QVERIFY(h.waitFor(mavlink::CommandLong::kId, &frame));
    const auto cmd = mavlink::CommandLong::unpack(frame.msg);
    QCOMPARE(int(cmd.command), command);
    const CommandParams got = {cmd.param1, cmd.param2, cmd.param3, cmd.param4, cmd.param5, cmd.param6, cmd.param7};
    // Exact float equality is sound here, because the expected values are small whole numbers that
    // a float holds without rounding.
    QVERIFY(got == params);
    QCOMPARE(int(cmd.confirmation), 0);
    QCOMPARE(int(cmd.target_system), 10);
    QCOMPARE(int(cmd.target_component), 154);
    // Under learned addressing the session sends as system 240, component 250, and the ids given
    // to learnTarget appear only as the target. fixedAddressingAndRebootTarget covers the other
    // arrangement.
    QCOMPARE(int(frame.msg.sysid), 240);
    QCOMPARE(int(frame.msg.compid), 250);
}

void tst_commands::angleConfirmationByte_data()
{
    // The confirmation byte is the tilt modulo 256: -10 becomes 246, -1 becomes 255, 256 becomes
    // 0, and 1000 becomes 1000 - 3 * 256 = 232. INT_MIN has a zero low byte and gives 0. Tilts -1
    // and 255 therefore produce the same byte.
    QTest::addColumn<int>("tilt");
    QTest::addColumn<int>("pan");
    QTest::addColumn<int>("roll");
    QTest::addColumn<int>("confirmation");

    QTest::newRow("tilt -10") << -10 << 30 << 0 << 246;
    QTest::newRow("tilt -1") << -1 << 0 << 0 << 255;
    QTest::newRow("tilt 255") << 255 << -4500 << 1200 << 255;
    QTest::newRow("tilt 256 wraps") << 256 << 0 << 0 << 0;
    QTest::newRow("tilt 1000") << 1000 << 0 << -9000 << 232;
    QTest::newRow("tilt INT_MIN") << INT_MIN << INT_MAX << INT_MIN << 0;
}

void tst_commands::angleConfirmationByte()
{
    QFETCH(int, tilt);
    QFETCH(int, pan);
    QFETCH(int, roll);
    QFETCH(int, confirmation);

    TelemetryHarness h;
    h.learnTarget();
    h.mark();
    h.session->send_control_command(tilt, pan, roll);
    EmittedFrame frame;
    QVERIFY(h.waitFor(mavlink::CommandLong::kId, &frame));
    const auto cmd = mavlink::CommandLong::unpack(frame.msg);
    QCOMPARE(int(cmd.command), 205);
    QCOMPARE(int(cmd.confirmation), confirmation);
    // Roll and pan go out as floats, without limits or wrapping, even at INT_MIN and INT_MAX. The
    // expected side makes the same int to float conversion, so the rounding of INT_MAX is equal on
    // both sides. The tilt is not repeated in param3, which stays 0.
    QCOMPARE(cmd.param1, float(roll));
    QCOMPARE(cmd.param2, float(pan));
    QCOMPARE(cmd.param3, 0.0f);
}

// After a frame from system 108 the session addresses system 10 component
// 154 as itself; the reboots still go to the gimbal it learned.
void tst_commands::fixedAddressingAndRebootTarget()
{
    TelemetryHarness h;
    h.learnTarget(58, 171);
    // The content of this message does not matter, only its sender: a frame from system 108 is
    // enough to switch the session over. The gimbal 58/171 is learned first so that the reboot has
    // a target that differs from the fixed 10/154.
    mavlink::Debug any;
    h.feed(any, 108, 154);

    h.mark();
    h.session->sendRebootGimbal();
    h.session->motorPowerEnable(1);
    h.session->runAutoTune(true);
    // The commands are told apart below by position, so this relies on their leaving in the order
    // of the three calls: reboot, motors, auto-tune.
    const QList<EmittedFrame> commands = h.collect(mavlink::CommandLong::kId, 3);
    QCOMPARE(commands.size(), 3);

    const auto reboot = mavlink::CommandLong::unpack(commands[0].msg);
    QCOMPARE(int(reboot.command), 246);
    QCOMPARE(int(reboot.target_system), 58);
    QCOMPARE(int(reboot.target_component), 171);
    QCOMPARE(int(commands[0].msg.sysid), 10);

    const auto motor = mavlink::CommandLong::unpack(commands[1].msg);
    QCOMPARE(int(motor.target_system), 10);
    QCOMPARE(int(motor.target_component), 154);

    const auto tune = mavlink::CommandLong::unpack(commands[2].msg);
    QCOMPARE(int(tune.command), 31012);
    // The start value in param7 is 8 here, under fixed addressing; version2ControlCommands expects
    // 1 for a start through setAutoTuneRunning under learned addressing.
    QCOMPARE(tune.param7, 8.0f);

    // The custom heartbeat names the tool a gimbal under fixed addressing.
    int seq = -1;
    const QByteArray expected = TelemetryHarness::vector(QStringLiteral("custom heartbeat fixed addressing"), &seq);
    // The three commands above have moved the sequence counter on, so it is aligned again before
    // the heartbeat is compared byte for byte.
    QVERIFY(h.alignSequence(uint8_t(seq)));
    h.mark();
    h.session->sendHeartBeat_custom(5);
    EmittedFrame beat;
    QVERIFY(h.waitFor(mavlink::Heartbeat::kId, &beat));
    QCOMPARE(beat.bytes.toHex(), expected.toHex());

    // Under learned addressing it is a ground station.
    TelemetryHarness learned;
    learned.learnTarget();
    learned.mark();
    learned.session->sendHeartBeat_custom(-1);
    QVERIFY(learned.waitFor(mavlink::Heartbeat::kId, &beat));
    const auto hb = mavlink::Heartbeat::unpack(beat.msg);
    QCOMPARE(int(hb.type), 6);
    // The argument -1 lands in an unsigned 32-bit field, so it is read back as 0xFFFFFFFF.
    QCOMPARE(hb.custom_mode, 0xFFFFFFFFu);
    QCOMPARE(int(hb.autopilot), 0);
    QCOMPARE(int(hb.system_status), 4);
    QCOMPARE(int(hb.mavlink_version), 3);
}

void tst_commands::version1LegacyMessages()
{
    TelemetryHarness h;
    // Both parts matter for a version-1 gimbal: the heartbeat states version 2 in its
    // mavlink_version field, and the last argument of feed frames it as MAVLink 1. The check that
    // follows makes sure the session took the hint before legacy forms are expected.
    mavlink::Heartbeat hb;
    hb.type = 26;
    hb.mavlink_version = 2;
    h.feed(hb, 12, 154, true); // a version-1 gimbal with system id 12
    QVERIFY(h.session->isMavlinkV1Protocol());

    struct Case
    {
        Operation op;
        const char *vector;
        uint32_t msgid;
    };
    // All cases run on one session, one after the other. The component id is part of the legacy
    // form and depends on the operation: 140 for motor power and gyro calibration, 200 for the
    // system mode.
    const Case cases[] = {
        {MotorOn, "v1 motor power on (161, comp 140)", 161},
        {ModeFollow, "v1 system mode 2 (161, comp 200)", 161},
        {Gyro, "v1 gyro calibration (154, comp 140)", 154},
    };
    for (const Case &c : cases) {
        int seq = -1;
        const QByteArray expected = TelemetryHarness::vector(QString::fromLatin1(c.vector), &seq);
        QVERIFY2(!expected.isEmpty(), c.vector);
        // Each case has its own reference number, and the previous case has used up one, so the
        // alignment belongs inside the loop.
        QVERIFY(h.alignSequence(uint8_t(seq)));
        h.mark();
        perform(*h.session, c.op);
        EmittedFrame frame;
        QVERIFY2(h.waitFor(c.msgid, &frame), c.vector);
        QCOMPARE(frame.bytes.toHex(), expected.toHex());
    }

    // The accelerometer form: the same message with payload 0.
    h.mark();
    h.session->calibAccel();
    EmittedFrame accel;
    QVERIFY(h.waitFor(154, &accel));
    QCOMPARE(int(accel.msg.magic), int(MAVLINK_STX_V1));
    QCOMPARE(int(accel.msg.compid), 140);
    QCOMPARE(int(accel.msg.len), 2);
    // A version-1 frame has a six-byte header (start, length, sequence, system, component, message
    // id), so the payload begins at byte 6. Here it is the two zero bytes that the length of 2
    // announces.
    QCOMPARE(accel.bytes.mid(6, 2), QByteArray(2, '\0'));

    // Operations without a legacy form stay COMMAND_LONG, framed as version 1.
    h.mark();
    h.session->calibAccel_6pos();
    EmittedFrame six;
    QVERIFY(h.waitFor(mavlink::CommandLong::kId, &six));
    QCOMPARE(int(six.msg.magic), int(MAVLINK_STX_V1));
    // Only the legacy messages borrow component 140 or 200; a COMMAND_LONG still carries the
    // session's own 250, even when framed as version 1.
    QCOMPARE(int(six.msg.compid), 250);
    QCOMPARE(int(mavlink::CommandLong::unpack(six.msg).command), 42503);
}

namespace {

// A status report of a version-1 gimbal with its motors on or off.
void reportMotors(TelemetryHarness &h, bool on)
{
    // The motors state is bit 0x0010 of errors_count1. The report comes from system 12, the sender
    // of the heartbeat in version1ControlRegister, and is framed as version 1 like it.
    mavlink::SysStatus status;
    status.errors_count1 = on ? 0x0010 : 0x0000;
    h.feed(status, 12, 154, true);
}

} // namespace

// A version-1 gimbal takes motors, mode and auto-tune as one byte, sent whole
// from component 200 with each change; its motors report resets the byte's
// motors bit and locks it.
void tst_commands::version1ControlRegister()
{
    TelemetryHarness h;
    mavlink::Heartbeat hb;
    hb.type = 26;
    hb.mavlink_version = 2;
    h.feed(hb, 12, 154, true);
    QVERIFY(h.session->isMavlinkV1Protocol());
    // The first report sets the motors bit before any step runs, which is why the first expected
    // byte is 1 | 4 although no step has switched the motors on yet.
    reportMotors(h, true);

    struct Step
    {
        // Steps that act as the gimbal capture the harness and ignore the session argument; the
        // others use only the session. Both kinds fit the one signature, so they can stand in a
        // single ordered table.
        std::function<void(GimbalSession &)> act;
        int sent; // the control byte, -1 for a motors report (nothing sent)
        const char *what;
    };
    // The steps build on each other and cannot be reordered. The bits are 1 for motors, 4 for
    // follow and 8 for auto-tune, so the byte runs 5, 13, 12, 4, 0, 4. The next report says motors
    // on, as the previous report did; although the byte's motors bit is clear by then, nothing is
    // reset, and switching the motors on gives 5. A report that differs from the last one clears
    // the follow bit and sets the motors bit to match: 0, then 1.
    const Step steps[] = {
        {[](GimbalSession &s) { s.setGimbalMode(2); }, 1 | 4, "follow sets bit 4"},
        {[](GimbalSession &s) { s.setAutoTuneRunning(true); }, 1 | 4 | 8, "auto-tune adds bit 8"},
        {[](GimbalSession &s) { s.setMotorsOn(false); }, 4 | 8, "motors off clears bit 1 only"},
        {[](GimbalSession &s) { s.setAutoTuneRunning(false); }, 4, "auto-tune stopped"},
        {[](GimbalSession &s) { s.setGimbalMode(1); }, 0, "lock clears bit 4"},
        {[](GimbalSession &s) { s.setGimbalMode(2); }, 4, "follow again"},
        {[&h](GimbalSession &) { reportMotors(h, true); }, -1, "motors report unchanged"},
        {[](GimbalSession &s) { s.setMotorsOn(true); }, 1 | 4, "an unchanged report leaves the mode alone"},
        {[&h](GimbalSession &) { reportMotors(h, false); }, -1, "motors reported off"},
        {[](GimbalSession &s) { s.setGimbalMode(3); }, 0, "the report locked it; mapping has no bit"},
        {[&h](GimbalSession &) { reportMotors(h, true); }, -1, "motors reported on"},
        {[](GimbalSession &s) { s.setGimbalMode(3); }, 1, "the report set the motors bit"},
    };
    for (const Step &step : steps) {
        h.mark();
        step.act(*h.session);
        // A motors report has no frame to wait for; its effect shows in the byte of the step after
        // it.
        if (step.sent < 0)
            continue;
        EmittedFrame frame;
        QVERIFY2(h.waitFor(mavlink::LegacyControl::kId, &frame), step.what);
        QCOMPARE(int(frame.msg.magic), int(MAVLINK_STX_V1));
        QCOMPARE(int(frame.msg.compid), int(mavlink::LegacyControl::kSystemModeComponent));
        // Byte 6 is the first payload byte after the version-1 header. The cast to uint8_t comes
        // before the widening to int because a QByteArray holds char, which may be signed and
        // would turn a high bit into a negative number.
        QVERIFY2(int(uint8_t(frame.bytes.at(6))) == step.sent,
                 qPrintable(QStringLiteral("%1: %2").arg(step.what).arg(int(uint8_t(frame.bytes.at(6))))));
    }
    // No command of version 2 went out for any of them.
    for (const EmittedFrame &f : h.sent)
        QVERIFY(f.msg.msgid != mavlink::CommandLong::kId || mavlink::CommandLong::unpack(f.msg).command < 31010);
}

void tst_commands::version2ControlCommands_data()
{
    // The action numbers are matched by hand to the switch in version2ControlCommands, so a new
    // row needs a case there. A mode goes out in param1, while an auto-tune start is told from a
    // stop by param7.
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("command"); // 0: nothing is sent
    QTest::addColumn<float>("param1");
    QTest::addColumn<float>("param7");

    QTest::newRow("motors on") << 0 << 31010 << 1.0f << 0.0f;
    QTest::newRow("motors off") << 1 << 31010 << 0.0f << 0.0f;
    QTest::newRow("lock") << 2 << 31011 << 1.0f << 0.0f;
    QTest::newRow("mapping") << 3 << 31011 << 3.0f << 0.0f;
    QTest::newRow("no such mode") << 4 << 0 << 0.0f << 0.0f;
    QTest::newRow("auto-tune start") << 5 << 31012 << 0.0f << 1.0f;
    QTest::newRow("auto-tune stop") << 6 << 31012 << 0.0f << 0.0f;
}

// A version-2 gimbal takes each as a command of its own.
void tst_commands::version2ControlCommands()
{
    QFETCH(int, action);
    QFETCH(int, command);
    QFETCH(float, param1);
    QFETCH(float, param7);

    TelemetryHarness h;
    h.learnTarget(10, 154);
    // Without this check, a session that had fallen into version 1 would only show up as a missing
    // COMMAND_LONG.
    QVERIFY(!h.session->isMavlinkV1Protocol());
    h.mark();
    GimbalSession &s = *h.session;
    switch (action) {
    case 0:
        s.setMotorsOn(true);
        break;
    case 1:
        s.setMotorsOn(false);
        break;
    case 2:
        s.setGimbalMode(1);
        break;
    case 3:
        s.setGimbalMode(3);
        break;
    case 4:
        s.setGimbalMode(7);
        break;
    case 5:
        s.setAutoTuneRunning(true);
        break;
    case 6:
        s.setAutoTuneRunning(false);
        break;
    }
    if (command == 0) {
        s.sendRebootGimbal(); // a marker behind it: once it is out, nothing came before
        EmittedFrame marker;
        QVERIFY(h.waitFor(mavlink::CommandLong::kId, &marker));
        QCOMPARE(int(mavlink::CommandLong::unpack(marker.msg).command), 246);
        return;
    }
    EmittedFrame frame;
    QVERIFY(h.waitFor(mavlink::CommandLong::kId, &frame));
    const auto cmd = mavlink::CommandLong::unpack(frame.msg);
    QCOMPARE(int(cmd.command), command);
    QCOMPARE(cmd.param1, param1);
    QCOMPARE(cmd.param7, param7);
    // The command must replace the one-byte register, not go out beside it, so every recorded
    // frame is checked for the legacy message.
    for (const EmittedFrame &f : h.sent)
        QVERIFY(f.msg.msgid != mavlink::LegacyControl::kId);
}

void tst_commands::autoTuneAcknowledgement_data()
{
    // Every acknowledgement of 31012 is passed on as a debug pair, but a status word follows only
    // for three exact pairs of result and progress: 0 and 5, 0 and 0, 4 and 4. The near misses,
    // such as 0 and 4 or 4 and 0, make sure both numbers are tested. Other commands stay silent
    // even with a matching pair.
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("progress");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("start") << 31012 << 0 << 5 << QStringList{"debug 0 5", "tunning_start"};
    QTest::newRow("ok") << 31012 << 0 << 0 << QStringList{"debug 0 0", "tunning_ok"};
    QTest::newRow("false") << 31012 << 4 << 4 << QStringList{"debug 4 4", "tunning_false"};
    QTest::newRow("progress 5 with an error") << 31012 << 1 << 5 << QStringList{"debug 1 5"};
    QTest::newRow("progress 4 result 0") << 31012 << 0 << 4 << QStringList{"debug 0 4"};
    QTest::newRow("progress 0 result 4") << 31012 << 4 << 0 << QStringList{"debug 4 0"};
    QTest::newRow("out of range") << 31012 << 255 << 255 << QStringList{"debug 255 255"};
    QTest::newRow("motor power ack") << 31010 << 0 << 0 << QStringList{};
    QTest::newRow("calibration ack") << 42503 << 4 << 4 << QStringList{};
    QTest::newRow("command 0") << 0 << 0 << 5 << QStringList{};
    QTest::newRow("command 65535") << 65535 << 0 << 0 << QStringList{};
}

void tst_commands::autoTuneAcknowledgement()
{
    QFETCH(int, command);
    QFETCH(int, result);
    QFETCH(int, progress);
    QFETCH(QStringList, expected);

    TelemetryHarness h;
    QStringList seen;
    QObject::connect(h.session.get(), &GimbalSession::sig_debugACKAutoTune,
                     [&](int r, int p) { seen << QStringLiteral("debug %1 %2").arg(r).arg(p); });
    QObject::connect(h.session.get(), &GimbalSession::sig_autoTuneStatus, [&](QString s) { seen << s; });

    mavlink::CommandAck ack;
    ack.command = uint16_t(command);
    ack.result = uint8_t(result);
    ack.progress = uint8_t(progress);
    h.feed(ack);
    // The list is compared straight after feed without waiting, so the signals have to be emitted
    // while the frame is being handled. Comparing the whole list also fixes the order, debug
    // first, and rules out extra signals.
    QCOMPARE(seen, expected);
}

void tst_commands::autoTuneReferenceAck()
{
    TelemetryHarness h;
    QStringList seen;
    QObject::connect(h.session.get(), &GimbalSession::sig_debugACKAutoTune,
                     [&](int r, int p) { seen << QStringLiteral("debug %1 %2").arg(r).arg(p); });
    QObject::connect(h.session.get(), &GimbalSession::sig_autoTuneStatus, [&](QString s) { seen << s; });
    // The stored frame is fed as raw bytes, so the acknowledgement is decoded from the independent
    // encoding and not from a message this test packed. Its sequence number is not asked for,
    // since it is an incoming frame and the session's own counter plays no part.
    h.feedBytes(TelemetryHarness::vector(QStringLiteral("command ack auto-tune ok")));
    QCOMPARE(seen, (QStringList{"debug 0 0", "tunning_ok"}));
}

// Identity queries stop for the run of an auto-tune and come back after its
// successful acknowledgement.
void tst_commands::autoTunePausesIdentityPolling()
{
    TelemetryHarness h;
    GimbalSession::Timings t = h.session->timings();
    // At 40 ms the ten silent intervals below take only 400 ms. The interval is set before the
    // target is learned so that the polling of the new connection already uses it.
    t.identityPollMs = 40;
    h.session->setTimings(t);
    h.learnTarget();

    // Counts from an index into the list of sent frames, so the same stretch can be counted again
    // on each retry and the two phases of the test stay separate. It unpacks a message only after
    // its id is known to be COMMAND_LONG.
    auto uniqueIdRequests = [&h](int from) {
        int n = 0;
        for (int i = from; i < h.sent.size(); ++i)
            if (h.sent[i].msg.msgid == mavlink::CommandLong::kId
                && mavlink::CommandLong::unpack(h.sent[i].msg).command == 31013)
                ++n;
        return n;
    };

    h.session->runAutoTune(true);
    const int start = h.sent.size();
    h.session->send_unique_device_id_request();
    QTRY_COMPARE_WITH_TIMEOUT(uniqueIdRequests(start), 2, 3000); // one cycle: id and first module query
    QVERIFY(TestEnv::waitTicks(40, 10));                         // ten poll intervals
    // The count is still 2 after ten intervals, which shows that the cycle asked for by hand went
    // out but the timer did not repeat it during the auto-tune.
    QCOMPARE(uniqueIdRequests(start), 2);

    mavlink::CommandAck ok;
    // Result and progress stay at their defaults; the pair that stands for success in
    // autoTuneAcknowledgement_data is 0 and 0.
    ok.command = 31012;
    h.feed(ok);
    const int resumed = h.sent.size();
    h.session->send_unique_device_id_request();
    // One call accounts for two requests, as seen above, so six need at least three cycles and
    // cannot come from the call alone.
    QTRY_VERIFY_WITH_TIMEOUT(uniqueIdRequests(resumed) >= 6, 5000); // the timer repeats the cycle
    h.session->stop_is_uuid_got();
}

void tst_commands::moduleTransferOf200Bytes()
{
    TelemetryHarness h;
    h.learnTarget();
    const QVector<uint8_t> image = referenceImage();
    h.session->SlotHandleIntelHexData(image);
    // The spy is attached before the request so that the very first progress value, 0, is recorded
    // too.
    QSignalSpy progress(h.session.get(), &GimbalSession::moduleUpdateProgressChanged);

    h.mark();
    h.session->sendModuleUpdateRequest();
    EmittedFrame request;
    QVERIFY(h.waitFor(mavlink::LogRequestData::kId, &request));
    QCOMPARE(mavlink::LogRequestData::unpack(request.msg).count, 200u);

    moduleAsks(h, 0);
    h.feedBytes(TelemetryHarness::vector(QStringLiteral("log request data module wants offset 90")));
    moduleAsks(h, 180);
    // Offset 200 is the first one past the image. By asking for it the module says it has
    // everything, and the session answers with the end message.
    moduleAsks(h, 200);

    const QList<EmittedFrame> chunks = h.collect(mavlink::LogData::kId, 3);
    QCOMPARE(chunks.size(), 3);
    const int offsets[] = {0, 90, 180};
    const int lengths[] = {90, 90, 20};
    for (int i = 0; i < 3; ++i) {
        const auto chunk = mavlink::LogData::unpack(chunks[i].msg);
        QCOMPARE(int(chunk.ofs), offsets[i]);
        QCOMPARE(int(chunk.count), lengths[i]);
        QCOMPARE(int(chunk.id), 0);
        QVERIFY(std::equal(chunk.data, chunk.data + lengths[i], image.constData() + offsets[i]));
        // The data field is always 90 bytes wide, so the last chunk has 70 unused bytes after its
        // 20. They must be zero, not remains of the previous chunk.
        QVERIFY(std::all_of(chunk.data + lengths[i], chunk.data + 90, [](uint8_t b) { return b == 0; }));
    }
    EmittedFrame end;
    QVERIFY(h.waitFor(mavlink::LogRequestEnd::kId, &end));
    const auto endMsg = mavlink::LogRequestEnd::unpack(end.msg);
    QCOMPARE(int(endMsg.target_system), 240);
    QCOMPARE(int(endMsg.target_component), 250);

    QList<int> values;
    for (const auto &args : progress)
        values << args.at(0).toInt();
    // The values agree with offset * 100 / (size - 1) rounded down: 90 * 100 / 199 gives 45 and
    // 180 * 100 / 199 gives 90. The request past the end brings 100. Each value is announced once.
    QCOMPARE(values, (QList<int>{0, 45, 90, 100}));
    QCOMPARE(h.session->moduleUpdateProgress(), 100);
}

void tst_commands::moduleRequestEdges_data()
{
    // An offset inside the image gives min(90, size - offset) bytes, anything from the size on
    // gives the end message. The last byte counts as 100 percent, also for 181 bytes at offset
    // 180. The largest offset guards the arithmetic: 0xFFFFFFFF + 90 wraps to 89 in 32 bits and
    // could pass for a position inside the image. Without an image the answer is the end message,
    // and progress stays 0.
    QTest::addColumn<int>("size");
    QTest::addColumn<uint>("offset");
    QTest::addColumn<int>("chunk"); // -1: the end message
    QTest::addColumn<int>("progress");

    QTest::newRow("last byte of 200") << 200 << 199u << 1 << 100;
    QTest::newRow("last byte when N-1 is a multiple of 90") << 181 << 180u << 1 << 100;
    QTest::newRow("one past the end") << 200 << 200u << -1 << 100;
    QTest::newRow("far beyond") << 200 << 100000u << -1 << 100;
    QTest::newRow("largest offset") << 200 << 0xFFFFFFFFu << -1 << 100;
    QTest::newRow("one-byte image") << 1 << 0u << 1 << 100;
    QTest::newRow("exactly one chunk") << 90 << 0u << 90 << 0;
    QTest::newRow("odd offset") << 91 << 1u << 90 << 1;
    QTest::newRow("no image") << 0 << 0u << -1 << 0;
    QTest::newRow("no image, later offset") << 0 << 90u << -1 << 0;
}

void tst_commands::moduleRequestEdges()
{
    QFETCH(int, size);
    QFETCH(uint, offset);
    QFETCH(int, chunk);
    QFETCH(int, progress);

    TelemetryHarness h;
    const QVector<uint8_t> image = patternImage(size);
    // No target is learned here: the module's requests are answered even when no gimbal has been
    // heard from.
    h.session->SlotHandleIntelHexData(image);
    h.mark();
    moduleAsks(h, offset);

    if (chunk < 0) {
        EmittedFrame end;
        QVERIFY(h.waitFor(mavlink::LogRequestEnd::kId, &end));
    } else {
        EmittedFrame frame;
        QVERIFY(h.waitFor(mavlink::LogData::kId, &frame));
        const auto data = mavlink::LogData::unpack(frame.msg);
        QCOMPARE(data.ofs, offset);
        QCOMPARE(int(data.count), chunk);
        QVERIFY(std::equal(data.data, data.data + chunk, image.constData() + offset));
    }
    QCOMPARE(h.session->moduleUpdateProgress(), progress);
}

void tst_commands::moduleDrivesWholeImage_data()
{
    // The sizes cover a single byte, exactly one chunk, two chunks and one byte over, and a longer
    // run: 1000 bytes take eleven full chunks and one of 10, then the end message.
    QTest::addColumn<int>("size");
    QTest::newRow("1 byte") << 1;
    QTest::newRow("90 bytes") << 90;
    QTest::newRow("181 bytes") << 181;
    QTest::newRow("200 bytes") << 200;
    QTest::newRow("1000 bytes") << 1000;
}

// A module that steps by what it received gets every byte, then the end.
void tst_commands::moduleDrivesWholeImage()
{
    QFETCH(int, size);
    TelemetryHarness h;
    const QVector<uint8_t> image = patternImage(size);
    h.session->SlotHandleIntelHexData(image);
    QSignalSpy progress(h.session.get(), &GimbalSession::moduleUpdateProgressChanged);

    QVector<uint8_t> received;
    uint32_t offset = 0;
    // The bound only stops a session that never sends the end. Even at one byte per answer the
    // image would take size rounds and the end one more, so size + 2 is always enough for a
    // correct transfer.
    for (int round = 0; round < size + 2; ++round) {
        h.mark();
        moduleAsks(h, offset);
        EmittedFrame frame;
        QVERIFY(h.waitForAny({mavlink::LogData::kId, mavlink::LogRequestEnd::kId}, &frame));
        if (frame.msg.msgid == mavlink::LogRequestEnd::kId)
            break;
        const auto data = mavlink::LogData::unpack(frame.msg);
        QCOMPARE(data.ofs, offset);
        // An empty chunk would leave the offset where it is, and the module would ask for the same
        // place again until the bound is reached.
        QVERIFY(data.count > 0);
        received += QVector<uint8_t>(data.data, data.data + data.count);
        offset += data.count;
    }
    QCOMPARE(received, image);

    // Starting at -1 lets the first announced value be 0. Progress may repeat but not fall, and
    // the last value must be 100, which also fails if nothing was announced at all.
    int previous = -1;
    for (const auto &args : progress) {
        const int value = args.at(0).toInt();
        QVERIFY(value >= previous && value <= 100);
        previous = value;
    }
    QCOMPARE(previous, 100);
}

void tst_commands::moduleWithoutImage()
{
    TelemetryHarness h;
    h.learnTarget();
    h.mark();
    h.session->sendModuleUpdateRequest();
    EmittedFrame request;
    QVERIFY(h.waitFor(mavlink::LogRequestData::kId, &request));
    // With no image loaded the request still goes out and announces 0 bytes; it is not suppressed.
    QCOMPARE(mavlink::LogRequestData::unpack(request.msg).count, 0u);

    // A new image replaces the previous one.
    h.session->SlotHandleIntelHexData(patternImage(500));
    h.session->SlotHandleIntelHexData(patternImage(37));
    h.mark();
    h.session->sendModuleUpdateRequest();
    QVERIFY(h.waitFor(mavlink::LogRequestData::kId, &request));
    const auto announced = mavlink::LogRequestData::unpack(request.msg);
    // Neither 500 nor 537: the second image takes the place of the first and is not appended to
    // it.
    QCOMPARE(announced.count, 37u);
    QCOMPARE(int(announced.target_system), 10);
    QCOMPARE(int(announced.target_component), 154);
}

// The test class is defined in this source file, so the moc output for its Q_OBJECT has to be
// included below it; without that line the program does not link. The macro also creates the
// application object that the timers and waits of the tests run on.
QTEST_MAIN(tst_commands)
#include "tst_commands.moc"
