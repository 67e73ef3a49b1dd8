// Commands of the virtual gimbal and their visible effects: status flags,
// calibration progress codes, auto-tune acknowledgements, angle control,
// identity answers, legacy version-1 messages and the module image transfer.

#include "SimFixture.h"

#include "sim/ParameterSet.h"

#include <cmath>

using namespace simtest;

namespace {
// Attitude messages carry radians, while the test rows are in degrees.
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

// Checks the message id first, so that other messages are not unpacked as an acknowledgement (77).
bool isAck(const mavlink_message_t &m, int command)
{
    return m.msgid == 77 && mavlink::CommandAck::unpack(m).command == command;
}
} // namespace

// Each test starts its own rig, sends commands as the tool would and watches the gimbal's messages
// for the effect. Many tests note the client's frame count before a command and search from there,
// so that frames from before the command do not count.
class TestGimbalCommands : public QObject
{
    Q_OBJECT
private slots:
    void motorsAndModeShowInStatus_data();
    void motorsAndModeShowInStatus();
    void imuCalibrationReportsProgress_data();
    void imuCalibrationReportsProgress();
    void sixPositionWalksTheFaces_data();
    void sixPositionWalksTheFaces();
    void accelerometerTuning();
    void motorCalibrationAndHomeSearch();
    void autoTuneAcknowledgements();
    void autoTuneCanFail();
    void angleControlMovesTheHead_data();
    void angleControlMovesTheHead();
    void identityAnswers();
    void legacyVersion1Messages();
    void moduleImageTransfer_data();
    void moduleImageTransfer();
};

// mask picks the status bits a row looks at, and expected is their value after the command.
void TestGimbalCommands::motorsAndModeShowInStatus_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("expected");
    // The tool reads the low two status bits as 1 follow, 3 mapping, else lock.
    QTest::newRow("motors off") << 31010 << 0.0f << 0x10 << 0x00;
    // The command value and the status code are not the same numbering: 3 shows as 3, but 2 in the
    // next row shows as 1.
    QTest::newRow("mapping") << 31011 << 3.0f << 0x03 << 0x03;
    QTest::newRow("follow") << 31011 << 2.0f << 0x03 << 0x01;
}

void TestGimbalCommands::motorsAndModeShowInStatus()
{
    QFETCH(int, command);
    QFETCH(float, value);
    QFETCH(int, mask);
    QFETCH(int, expected);
    Rig rig;
    QVERIFY(rig.start(fastConfig()));
    rig.requestStream(1, 30);
    // Waits for a status that does not yet have the expected bits. Without this a row would pass
    // even if the gimbal were in that state from the start.
    QVERIFY(rig.waitStatus([&](quint16 s, quint32) { return (s & mask) != expected; }, 2000) >= 0);
    rig.command(command, value);
    QVERIFY(rig.client.waitFor([&](const mavlink_message_t &m) { return isAck(m, command); }, 2000) >= 0);
    QVERIFY(rig.waitStatus([&](quint16 s, quint32) { return (s & mask) == expected; }, 2000) >= 0);
}

// firstOffset is the first of three consecutive parameters that hold the sensor's offsets: 46 to
// 48 for the gyroscope, 43 to 45 for the accelerometer.
void TestGimbalCommands::imuCalibrationReportsProgress_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("firstOffset");
    QTest::addColumn<bool>("fail");
    QTest::newRow("gyroscope") << 1 << 46 << false;
    QTest::newRow("accelerometer") << 2 << 43 << false;
    QTest::newRow("gyroscope fails") << 1 << 46 << true;
    QTest::newRow("accelerometer fails") << 2 << 43 << true;
}

void TestGimbalCommands::imuCalibrationReportsProgress()
{
    QFETCH(int, kind);
    QFETCH(int, firstOffset);
    QFETCH(bool, fail);
    Rig rig;
    SimConfig c = fastConfig();
    c.faults.failImuCalibration = fail;
    QVERIFY(rig.start(c));
    rig.requestStream(1, 20);
    QVERIFY(rig.client.waitFor(GimbalTestClient::id(1), 2000) >= 0);
    // A copy from before the command, to compare the stored offsets with afterwards.
    const ParameterSet before = rig.sim.gimbal()->parameters();
    const int from = rig.client.count();
    // The fifth value selects the calibration: 1 gyroscope, 2 accelerometer.
    rig.command(42503, 0, 0, 0, 0, float(kind));
    // The tool waits for code 1 (running) and then 0 (done) or 7 (failed).
    const int running = rig.waitStatus([](quint16, quint32 c) { return c == 1; }, 2000, from);
    QVERIFY(running >= 0);
    // The search starts at the running frame, so the first code other than 1 is the outcome and
    // not the idle state from before the command.
    const int end = rig.waitStatus([](quint16, quint32 c) { return c != 1; }, 3000, running);
    QVERIFY(end >= 0);
    // The calibration code travels in the sensor health field of SYS_STATUS.
    QCOMPARE(int(mavlink::SysStatus::unpack(rig.client.at(end)).onboard_control_sensors_health), fail ? 7 : 0);
    bool changed = false;
    for (int i = firstOffset; i < firstOffset + 3; ++i)
        changed |= rig.sim.gimbal()->parameters().value(i) != before.value(i);
    // The two flags must differ: success needs changed true with fail false, a failure needs
    // changed false with fail true. One changed offset out of three is enough.
    QVERIFY2(changed != fail, "a finished calibration stores new offsets, a failed one keeps them");
    if (fail) {
        // The failure stays reported until the next start.
        const int later = rig.client.count();
        // Waits for a status message sent after the result, so the code is read again some time
        // after the run ended.
        QVERIFY(rig.client.waitFor(GimbalTestClient::id(1), 2000, later) >= 0);
        QCOMPARE(rig.sim.gimbal()->calibrationCode(), quint8(7));
    }
}

// A failSide of 0 means no fault. The expected list holds the codes in order: the side being
// measured, then 0 for done or 7 for failed.
void TestGimbalCommands::sixPositionWalksTheFaces_data()
{
    QTest::addColumn<int>("failSide");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("all six sides") << 0 << QList<int>{1, 2, 3, 4, 5, 6, 0};
    QTest::newRow("fails on side 4") << 4 << QList<int>{1, 2, 3, 4, 7};
    QTest::newRow("fails on the first side") << 1 << QList<int>{1, 7};
}

void TestGimbalCommands::sixPositionWalksTheFaces()
{
    QFETCH(int, failSide);
    QFETCH(QList<int>, expected);
    Rig rig;
    SimConfig c = fastConfig();
    c.faults.failSixPositionSide = failSide;
    QVERIFY(rig.start(c));
    // The list is compared in full, so the status has to come often enough to show each side at
    // least once.
    rig.requestStream(1, 10);
    QVERIFY(rig.client.waitFor(GimbalTestClient::id(1), 2000) >= 0);
    const int from = rig.client.count();
    // A fifth value of 0 selects the six-position calibration.
    rig.command(42503, 0, 0, 0, 0, 0);
    const int last = expected.last();
    QVERIFY(rig.waitStatus([&](quint16, quint32 c) { return int(c) == last; }, 5000, from) >= 0);
    QList<int> codes;
    for (const auto &m : rig.client.frames(1, from)) {
        const int code = int(mavlink::SysStatus::unpack(m).onboard_control_sensors_health);
        // Status messages repeat a code while a side is being measured; keeping just the changes
        // turns 1, 1, 2, 2, 3 into 1, 2, 3.
        if (codes.isEmpty() || codes.last() != code)
            codes << code;
        // Stops at the final code, so that later status messages cannot add to the list.
        if (code == last)
            break;
    }
    QCOMPARE(codes, expected);
    if (failSide) {
        // The failure stays reported until the next start.
        const int later = rig.client.count();
        QVERIFY(rig.client.waitFor(GimbalTestClient::id(1), 2000, later) >= 0);
        QCOMPARE(rig.sim.gimbal()->calibrationCode(), quint8(7));
    }
}

void TestGimbalCommands::accelerometerTuning()
{
    Rig rig;
    QVERIFY(rig.start(fastConfig()));
    rig.requestStream(1, 20);
    // A fifth value of 3 starts the tuning with the first two values as its input. The parameters
    // read back ten times as large: 1.5 gives 15 in parameter 43 and -0.5 gives -5 in parameter
    // 44.
    rig.command(42503, 1.5f, -0.5f, 0, 0, 3);
    QVERIFY(rig.waitStatus([](quint16, quint32 c) { return c == 1; }, 2000) >= 0);
    QCOMPARE(rig.readParam(43), 15.0f);
    QCOMPARE(rig.readParam(44), -5.0f);
    // A fifth value of 4 ends the tuning, after which the code has to return to 0.
    rig.command(42503, 0, 0, 0, 0, 4);
    QVERIFY(rig.waitStatus([](quint16, quint32 c) { return c == 0; }, 2000) >= 0);
}

// Command 179 runs both procedures, chosen by its fifth value: 1 calibrates the motors, 2 searches
// the home position. Status bit 5 is set during either one, and bit 8 is set as well during the
// home search.
void TestGimbalCommands::motorCalibrationAndHomeSearch()
{
    Rig rig;
    QVERIFY(rig.start(fastConfig()));
    rig.requestStream(1, 20);
    QVERIFY(rig.client.waitFor(GimbalTestClient::id(1), 2000) >= 0);

    int from = rig.client.count();
    rig.command(179, 0, 0, 0, 0, 1);
    const int busy = rig.waitStatus([](quint16 s, quint32) { return s & (1 << 5); }, 2000, from);
    QVERIFY(busy >= 0);
    // Searching from the busy frame makes sure the cleared bit means finished and not yet to
    // start.
    QVERIFY(rig.waitStatus([](quint16 s, quint32) { return !(s & (1 << 5)); }, 3000, busy) >= 0);

    rig.command(205, 0, 25, 0, 0, 0, 0); // pan somewhere else first
    // The head must have arrived before the search starts, because the pan angle it then has is
    // compared with the stored home.
    QTRY_VERIFY(std::fabs(rig.sim.gimbal()->motion().angle(MotionModel::Pan) - 25) < 1.0);
    from = rig.client.count();
    rig.command(179, 0, 0, 0, 0, 2);
    const int start = rig.waitStatus([](quint16 s, quint32) { return (s & (1 << 8)) && (s & (1 << 5)); }, 2000, from);
    QVERIFY(start >= 0);
    // Finished means that bit 9 is set while the busy bit and the search bit are both clear again
    // in the same message.
    QVERIFY(rig.waitStatus([](quint16 s, quint32) { return (s & (1 << 9)) && !(s & (1 << 5)) && !(s & (1 << 8)); },
                           3000, start)
            >= 0);
    // The new home is the pan angle, in tenths of a degree.
    QVERIFY(std::fabs(rig.readParam(15) - 250) <= 10);
}

// Follows one auto-tune run to its end and stops a second one early. The same command number
// acknowledges the start, the end and the stop, so the progress field tells them apart: 5 started,
// 0 finished, 4 not finished.
void TestGimbalCommands::autoTuneAcknowledgements()
{
    Rig rig;
    QVERIFY(rig.start(fastConfig()));
    // Message 254 carries the debug values in which the results arrive.
    rig.requestStream(254, 10);
    int from = rig.client.count();
    rig.command(31012, 0, 0, 0, 0, 1);
    const int started = rig.client.waitFor(
        [](const mavlink_message_t &m) { return isAck(m, 31012) && mavlink::CommandAck::unpack(m).progress == 5; },
        2000, from);
    QVERIFY(started >= 0);
    QCOMPARE(int(mavlink::CommandAck::unpack(rig.client.at(started)).result), 0);
    // Starts one frame after the start acknowledgement, which would otherwise match again.
    const int done = rig.client.waitFor([](const mavlink_message_t &m) { return isAck(m, 31012); }, 3000, started + 1);
    QVERIFY(done >= 0);
    const auto ack = mavlink::CommandAck::unpack(rig.client.at(done));
    QCOMPARE(int(ack.result), 0);
    QCOMPARE(int(ack.progress), 0);
    // The results (stiffness and hold strength per axis) arrive as debug values 8 to 13.
    QSet<int> results;
    // The set lives outside the polled lambda and ignores duplicates, so six entries mean that
    // each index from 8 to 13 was seen with a plausible value.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 for (const auto &m : rig.client.frames(254, done)) {
                                     const auto d = mavlink::Debug::unpack(m);
                                     // 0 and 255 are left out, so a result at either end of the
                                     // byte range does not count.
                                     if (d.ind >= 8 && d.ind <= 13 && d.value > 0 && d.value < 255)
                                         results.insert(d.ind);
                                 }
                                 return results.size() == 6;
                             }()),
                             3000);

    // Stopping a run reports it as not finished.
    from = rig.client.count();
    rig.command(31012, 0, 0, 0, 0, 1);
    QVERIFY(rig.client.waitFor([](const mavlink_message_t &m) { return isAck(m, 31012); }, 2000, from) >= 0);
    // Counted again after the start was acknowledged, so the next acknowledgement belongs to the
    // stop.
    from = rig.client.count();
    // Without further values the command stops the run.
    rig.command(31012);
    const int stopped = rig.client.waitFor([](const mavlink_message_t &m) { return isAck(m, 31012); }, 2000, from);
    QVERIFY(stopped >= 0);
    QCOMPARE(int(mavlink::CommandAck::unpack(rig.client.at(stopped)).progress), 4);
    QVERIFY(!rig.sim.gimbal()->autoTuneRunning());
}

// The start looks the same as in a good run, with progress 5; the fault shows only in the second
// acknowledgement.
void TestGimbalCommands::autoTuneCanFail()
{
    Rig rig;
    SimConfig c = fastConfig();
    c.faults.failAutoTune = true;
    QVERIFY(rig.start(c));
    const int from = rig.client.count();
    rig.command(31012, 0, 0, 0, 0, 1);
    const int started = rig.client.waitFor(
        [](const mavlink_message_t &m) { return isAck(m, 31012) && mavlink::CommandAck::unpack(m).progress == 5; },
        2000, from);
    QVERIFY(started >= 0);
    // It runs its time, then answers as a run that did not finish (result 4, progress 4).
    const int done = rig.client.waitFor([](const mavlink_message_t &m) { return isAck(m, 31012); }, 3000, started + 1);
    QVERIFY(done >= 0);
    const auto ack = mavlink::CommandAck::unpack(rig.client.at(done));
    QCOMPARE(int(ack.result), 4);
    QCOMPARE(int(ack.progress), 4);
    QVERIFY(!rig.sim.gimbal()->autoTuneRunning());
}

// expectTilt is separate from tilt because the gimbal limits the angle: -120 is requested and -90
// reached. Pan and roll are expected as requested.
void TestGimbalCommands::angleControlMovesTheHead_data()
{
    QTest::addColumn<int>("tilt");
    QTest::addColumn<int>("pan");
    QTest::addColumn<int>("roll");
    QTest::addColumn<double>("expectTilt");
    QTest::newRow("tilt down, pan right") << -10 << 30 << 0 << -10.0;
    QTest::newRow("tilt up, roll") << 20 << -15 << 5 << 20.0;
    QTest::newRow("tilt beyond its limit") << -120 << 0 << 0 << -90.0;
}

// Tilt travels in a single byte, so negative angles rely on two's complement: -10 is sent as 246
// and -120 as 136, and the gimbal has to read both as signed.
void TestGimbalCommands::angleControlMovesTheHead()
{
    QFETCH(int, tilt);
    QFETCH(int, pan);
    QFETCH(int, roll);
    QFETCH(double, expectTilt);
    Rig rig;
    QVERIFY(rig.start(fastConfig()));
    rig.requestStream(30, 20);
    rig.requestStream(27, 20);
    // As the tool builds it: tilt truncated to the confirmation byte.
    rig.command(205, float(roll), float(pan), 0, 0, 0, quint8(tilt & 0xFF));
    // All three axes must be within half a degree in the same message; an axis that merely passes
    // through its target while another is still moving does not match.
    auto near = [&](const mavlink_message_t &m) {
        if (m.msgid != 30)
            return false;
        const auto a = mavlink::Attitude::unpack(m);
        return std::fabs(a.pitch * kRadToDeg - expectTilt) < 0.5 && std::fabs(a.yaw * kRadToDeg - pan) < 0.5
            && std::fabs(a.roll * kRadToDeg - roll) < 0.5;
    };
    const int at = rig.client.waitFor(near, 5000);
    QVERIFY(at >= 0);
    // Settled: the deltas (set-point minus angle, times 100) are small.
    const int imu = rig.client.waitFor(GimbalTestClient::id(27), 2000, at);
    QVERIFY(imu >= 0);
    const auto r = mavlink::RawImu::unpack(rig.client.at(imu));
    // A limit of 100 is one degree, because the deltas are scaled by 100.
    QVERIFY(std::abs(r.xmag) < 100 && std::abs(r.zmag) < 100);
}

void TestGimbalCommands::identityAnswers()
{
    Rig rig;
    QVERIFY(rig.start(fastConfig("egret-pe")));
    const GimbalModel &model = rig.sim.config().model;
    // The tool's identity cycle: 31013, then 31015 for each module.
    rig.command(31013);
    // These four selectors ask for one module each.
    for (int sel : {255, 254, 253, 252})
        rig.command(31015, float(sel));
    // Keyed by selector, so rescanning all frames on every poll replaces an entry instead of
    // adding to the count.
    QMap<int, mavlink::ModuleInfo> answers;
    QTRY_VERIFY(([&] {
        for (const auto &m : rig.client.frames(7)) {
            const auto info = mavlink::ModuleInfo::fromMessage(m);
            answers.insert(info.selector, info);
        }
        // Four module answers and the one under selector 26, which holds the unique id.
        return answers.size() == 5;
    }()));
    for (int i = 0; i < 6; ++i)
        QCOMPARE(answers.value(26).uniqueId.w[i], model.uniqueId[i]);
    // The expected values come from the model. An answer missing from the map would be a default
    // entry and show up as a mismatch.
    for (const GimbalModule &mod : model.modules) {
        const auto info = answers.value(mod.selector);
        QCOMPARE(QString::fromLatin1(info.name), mod.name);
        QCOMPARE(info.module_id, mod.id);
        QCOMPARE(info.version, mod.version);
    }
}

// Drives the gimbal with the older one-byte controls and reads the effect from the same status
// bits as the newer commands.
void TestGimbalCommands::legacyVersion1Messages()
{
    Rig rig;
    QVERIFY(rig.start(fastConfig("dunlin")));
    rig.requestStream(1, 20);
    QVERIFY(rig.client.waitFor(GimbalTestClient::id(1), 2000) >= 0);
    using mavlink::LegacyControl;
    // A zero byte to the motor power component switches the motors off, which clears status bit
    // 0x10. The checksum seed is passed along because MAVLink includes it in the frame's checksum.
    rig.client.sendLegacy(LegacyControl::kId, QByteArray(1, '\0'), LegacyControl::kMotorPowerComponent,
                          LegacyControl::kCrcExtra);
    QVERIFY(rig.waitStatus([](quint16 s, quint32) { return !(s & 0x10); }, 2000) >= 0);
    // The control register: bit 0 motors, bit 2 follow; status bits 0-1 read 1 for follow.
    rig.client.sendLegacy(LegacyControl::kId, QByteArray(1, '\5'), LegacyControl::kSystemModeComponent,
                          LegacyControl::kCrcExtra);
    // The value 5 sets bits 0 and 2. The motors were off before, so bit 0x10 shows that this
    // message switched them on again.
    QVERIFY(rig.waitStatus([](quint16 s, quint32) { return (s & 3) == 1 && (s & 0x10); }, 2000) >= 0);
    // Bit 0 alone: the motors stay on and follow ends, so the low status bits go back to 0.
    rig.client.sendLegacy(LegacyControl::kId, QByteArray(1, '\1'), LegacyControl::kSystemModeComponent,
                          LegacyControl::kCrcExtra);
    QVERIFY(rig.waitStatus([](quint16 s, quint32) { return (s & 3) == 0 && (s & 0x10); }, 2000) >= 0);
    using mavlink::LegacyCalibration;
    // The explicit length keeps the second byte; without it the array would end at the zero.
    rig.client.sendLegacy(LegacyCalibration::kId, QByteArray("\x01\x00", 2), LegacyCalibration::kComponent,
                          LegacyCalibration::kCrcExtra);
    QVERIFY(rig.waitStatus([](quint16, quint32 c) { return c == 1; }, 2000) >= 0);
    // Unique id request: answered with message 158 in version-1 framing.
    const int from = rig.client.count();
    using mavlink::LegacyUniqueIdRequest;
    rig.client.sendLegacy(LegacyUniqueIdRequest::kId, QByteArray(1, '\1'), LegacyUniqueIdRequest::kComponent,
                          LegacyUniqueIdRequest::kCrcExtra);
    const int at = rig.client.waitFor(GimbalTestClient::id(158), 2000, from);
    QVERIFY(at >= 0);
    // A request in version-1 framing must get its answer in the same framing.
    QVERIFY(rig.client.at(at).isVersion1());
    const auto udid = mavlink::UniqueDeviceId::fromMountStatusV1(rig.client.at(at));
    for (int i = 0; i < 6; ++i)
        QCOMPARE(udid.w[i], rig.sim.config().model.uniqueId[i]);
}

// size is what the tool announces, and complete is the result the gimbal has to report.
void TestGimbalCommands::moduleImageTransfer_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("withholdLastByte");
    QTest::addColumn<bool>("complete");
    // Takes chunks of 90, 90 and 20 bytes.
    QTest::newRow("200 bytes") << 200 << false << true;
    QTest::newRow("1000 bytes") << 1000 << false << true;
    // N - 1 a multiple of 90: the module asks for the last byte on its own.
    QTest::newRow("181 bytes") << 181 << false << true;
    // A sender that ends instead of sending the last byte leaves the image incomplete.
    QTest::newRow("181 bytes, last one withheld") << 181 << true << false;
    // With no bytes to fetch the transfer still has to end, and it is reported as incomplete.
    QTest::newRow("nothing announced") << 0 << false << false;
}

// The gimbal drives the transfer: after the announcement it asks for data by offset, and the test
// answers until the gimbal signals the end. The roles of the MAVLink log messages are reversed
// here, as the tool is the one that holds the data.
void TestGimbalCommands::moduleImageTransfer()
{
    QFETCH(int, size);
    QFETCH(bool, withholdLastByte);
    QFETCH(bool, complete);
    Rig rig;
    QVERIFY(rig.start(fastConfig()));
    // The values differ between neighbouring chunks, byte 0 being 11 and byte 90 being 13, so a
    // chunk stored at the wrong offset is noticed.
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 37 + 11) & 0xFF);
    // Has to exist before the announcement goes out, so that the end of the transfer is not
    // missed.
    QSignalSpy done(rig.sim.gimbal(), &VirtualGimbal::moduleImageReceived);

    // The tool's side: announce, then answer each request the way the session does.
    mavlink::LogRequestData announce;
    announce.count = uint32_t(size);
    announce.target_system = rig.targetSystem;
    announce.target_component = rig.targetComponent;
    rig.client.send(announce.packed());
    // Index of the next frame to look at. It is kept between polls, so each request is answered
    // once.
    int scanned = 0;
    // Answers every request that came in; the gimbal ends the transfer itself.
    auto answer = [&] {
        for (; scanned < rig.client.count(); ++scanned) {
            const mavlink_message_t m = rig.client.at(scanned);
            // The gimbal's requests use message 119; heartbeats and other traffic are passed over.
            if (m.msgid != 119)
                continue;
            const uint32_t ofs = mavlink::LogRequestData::unpack(m).ofs;
            // First offset that gets no data. For 181 bytes with the last one withheld it is 180,
            // so the request for offset 180 is answered with the end message.
            const uint32_t sent = uint32_t(size) - (withholdLastByte ? 1u : 0u);
            if (size > 0 && ofs < sent) {
                mavlink::LogData chunk;
                chunk.ofs = ofs;
                // At most 90 bytes, the capacity of the message, and less at the end: offset 180
                // of 200 gives 20, offset 180 of 181 gives 1.
                chunk.count = uint8_t(qMin<uint32_t>(90, uint32_t(size) - ofs));
                std::memcpy(chunk.data, image.constData() + ofs, chunk.count);
                rig.client.send(chunk.packed());
            } else {
                // Also reached with an empty image, where no offset has data behind it.
                mavlink::LogRequestEnd end;
                end.target_system = 240;
                end.target_component = 250;
                rig.client.send(end.packed());
            }
        }
        return !done.isEmpty();
    };
    // The macro runs the event loop between calls, which lets new requests arrive; each call then
    // answers what has come in.
    QTRY_VERIFY_WITH_TIMEOUT(answer(), 5000);
    // The end must be signalled exactly once.
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).toBool(), complete);
    const QByteArray got = done.at(0).at(1).toByteArray();
    if (complete)
        QCOMPARE(got, image);
    else
        QVERIFY(got.size() < size || size == 0);
}

QTEST_MAIN(TestGimbalCommands)
#include "tst_gimbalcommands.moc"
