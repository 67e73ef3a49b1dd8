// The virtual gimbal's identity, telemetry streams, parameter protocol and
// reboots, seen from a MAVLink peer on its transports.

#include "SimFixture.h"

#include "sim/ParameterSet.h"

#include <QTemporaryDir>
#include <cmath>

using namespace simtest;

// Every test function builds its own Rig, so nothing carries over between tests or data rows. The
// bare numbers are MAVLink message ids: 0 HEARTBEAT, 1 SYS_STATUS, 22 PARAM_VALUE, 27 RAW_IMU, 30
// ATTITUDE, 65 RC_CHANNELS, 77 COMMAND_ACK, 158 MOUNT_STATUS and 254 DEBUG. Positions in the
// client's frame list serve as time marks: a search that starts at a mark ignores all that came
// before it.
class TestVirtualGimbal : public QObject
{
    Q_OBJECT
private slots:
    void identity_data();
    void identity();
    void streamsRunAtRequestAndStop_data();
    void streamsRunAtRequestAndStop();
    void repeatedRequestKeepsTheStreamPhase();
    void listRequestStreamsAllParameters();
    void readByIndexOrName_data();
    void readByIndexOrName();
    void writeIsAppliedAndEchoed_data();
    void writeIsAppliedAndEchoed();
    void joyAxisRequestFlag();
    void rebootIsSilentThenFresh();
    void realHeartbeatAndRebootTimes();
    void stateFileKeepsValuesAcrossRuns();
};

void TestVirtualGimbal::identity_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("transport");
    QTest::newRow("WREN U serial") << "wren-u"
                                   << "serial";
    QTest::newRow("SKUA udp") << "skua"
                              << "udp";
    QTest::newRow("LAPWING fixed addressing") << "lapwing"
                                              << "serial";
    QTest::newRow("Lapwing 2-axis tcp") << "lapwing-2axis"
                                        << "tcp";
    QTest::newRow("Dunlin MAVLink 1") << "dunlin"
                                      << "serial";
}

void TestVirtualGimbal::identity()
{
    QFETCH(QString, model);
    QFETCH(QString, transport);
    SimConfig c = fastConfig(model);
    // The transport column switches on exactly one of the three transports, so an answer can only
    // have come over that one.
    c.serial = transport == "serial";
    c.udp = transport == "udp";
    c.udpPort = 0;
    c.tcp = transport == "tcp";
    c.tcpPort = 0;
    Rig rig;
    QVERIFY(rig.start(c));
    if (c.udp)
        rig.requestList(); // a datagram service answers once it knows its peer

    // The result is a position in the list of received frames, negative on a timeout, so it is
    // checked before at() uses it.
    const int hb = rig.client.waitFor(GimbalTestClient::id(0), 3000);
    QVERIFY(hb >= 0);
    const mavlink_message_t m = rig.client.at(hb);
    QCOMPARE(int(m.sysid), int(c.model.systemId));
    QCOMPARE(int(m.compid), 154);
    // The framing has to match the model, while the heartbeat's own mavlink_version field is
    // expected to be 2 for every row, the MAVLink 1 one included.
    QCOMPARE(m.isVersion1(), c.model.version1);
    const auto h = mavlink::Heartbeat::unpack(m);
    QCOMPARE(int(h.mavlink_version), 2);
    QCOMPARE(int(h.base_mode), int(c.model.baseMode));

    // Version and serial-number code as parameters, under the tool's addressing.
    QCOMPARE(rig.readParam(0), float(c.model.firmwareX));
    QCOMPARE(rig.readParam(1), float(c.model.serialCode));
    QCOMPARE(rig.readParam(67), float(c.model.firmwareY));
    // Parameter 68 packs two numbers: the low six bits hold firmwareZ and the bits above hold the
    // stability. A value of 133, for example, splits into 133 & 0x3F = 5 and 133 >> 6 = 2.
    const int z = int(rig.readParam(68));
    QCOMPARE(z & 0x3F, int(c.model.firmwareZ));
    QCOMPARE(z >> 6, int(c.model.stability));
}

void TestVirtualGimbal::streamsRunAtRequestAndStop_data()
{
    QTest::addColumn<QString>("model");
    QTest::newRow("MAVLink 2") << "wren-u";
    QTest::newRow("MAVLink 1") << "dunlin";
}

void TestVirtualGimbal::streamsRunAtRequestAndStop()
{
    QFETCH(QString, model);
    Rig rig;
    QVERIFY(rig.start(fastConfig(model)));
    const bool v1 = rig.sim.config().model.version1;
    // The tool's stream list, faster.
    const QList<int> ids = {0, 27, 30, 1, 65, 254, 158};
    // The heartbeat is asked for every 100 ms and the other streams every 40 ms.
    for (int id : ids)
        rig.requestStream(id, id == 0 ? 100 : 40);
    // One frame of each id must have arrived before going on, which is what lets the code below
    // call last() without meeting an empty list.
    for (int id : ids)
        QVERIFY2(rig.client.waitFor(GimbalTestClient::id(quint32(id)), 3000) >= 0, qPrintable(QString::number(id)));
    QCOMPARE(rig.sim.gimbal()->streamInterval(30), 40);

    QTRY_VERIFY_WITH_TIMEOUT(rig.client.frames(30).size() >= 5 && rig.client.frames(1).size() >= 3, 5000);
    const auto att = mavlink::Attitude::unpack(rig.client.frames(30).last());
    // The angle is in radians, so 0.2 allows about 11 degrees either way.
    QVERIFY(std::isfinite(att.pitch) && std::fabs(att.pitch) < 0.2);
    const auto imu = mavlink::RawImu::unpack(rig.client.frames(27).last());
    QVERIFY(imu.zacc > 900); // level: gravity on z
    // The id is an extension field of RAW_IMU, and MAVLink 1 frames do not carry extension fields,
    // so only the MAVLink 2 row can check it.
    if (!v1)
        QCOMPARE(int(imu.id), 2);
    const auto st = mavlink::SysStatus::unpack(rig.client.frames(1).last());
    // Millivolts: the battery has to read between 13 V and 17 V.
    QVERIFY(st.voltage_battery > 13000 && st.voltage_battery < 17000);
    QVERIFY(st.errors_count1 & (1 << 4)); // motors on after start
    const auto rc = mavlink::RcChannels::unpack(rig.client.frames(65).last());
    // All 18 channels need a plausible pulse width. The 65535 by which MAVLink marks an unused
    // channel would fail here.
    for (int c = 0; c < 18; ++c)
        QVERIFY(rc.chan_raw[c] >= 900 && rc.chan_raw[c] <= 2100);
    for (const auto &d : rig.client.frames(254))
        QVERIFY(mavlink::Debug::unpack(d).ind != 7);
    // Message 158 has two meanings. The MAVLink 1 model sends its unique id in it as six words,
    // the MAVLink 2 model sends pointing values from 0 to 16383, so the payload is unpacked
    // according to the model.
    const auto mount = rig.client.frames(158).last();
    if (v1) {
        const auto udid = mavlink::UniqueDeviceId::fromMountStatusV1(mount);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(udid.w[i], rig.sim.config().model.uniqueId[i]);
    } else {
        const auto enc = mavlink::MountStatus::unpack(mount);
        QVERIFY(enc.pointing_a >= 0 && enc.pointing_a < 16384);
    }

    // Stopping one stream leaves the others running.
    rig.requestStream(30, 40, false);
    // An interval of 0 is how the gimbal reports a stopped stream. Waiting for it makes sure the
    // stop request has been handled before the silence is measured.
    QTRY_COMPARE(rig.sim.gimbal()->streamInterval(30), 0);
    // Frames already on their way may still arrive: mark after the next RAW_IMU.
    const int first = rig.client.waitFor(GimbalTestClient::id(27), 2000, rig.client.count());
    QVERIFY(first >= 0);
    const int mark = first + 1;
    // Ten RAW_IMU periods later the attitude is still silent.
    QTRY_VERIFY_WITH_TIMEOUT(rig.client.frames(27, mark).size() >= 10, 5000);
    QVERIFY(rig.client.frames(30, mark).isEmpty());
}

void TestVirtualGimbal::repeatedRequestKeepsTheStreamPhase()
{
    // A client asking again every 100 ms for streams at one second (the
    // heartbeat's too) still gets them once a second.
    Rig rig;
    QVERIFY(rig.start(fastConfig()));
    // Declared after the rig, so it is destroyed first and its callback cannot run on a rig that
    // is gone.
    QTimer again;
    again.setInterval(100);
    // If a repeated request restarted the period, a 1000 ms stream asked for every 100 ms would
    // never come due, and the wait below would time out.
    QObject::connect(&again, &QTimer::timeout, [&rig] {
        rig.requestStream(0, 1000);
        rig.requestStream(30, 1000);
    });
    rig.requestStream(0, 1000);
    rig.requestStream(30, 1000);
    QTRY_COMPARE(rig.sim.gimbal()->streamInterval(30), 1000);
    // Taken only after the gimbal reports the new interval, so frames sent at the earlier rate are
    // not counted.
    const int mark = rig.client.count();
    QElapsedTimer clock;
    clock.start();
    again.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.client.frames(30, mark).size() >= 3 && rig.client.frames(0, mark).size() >= 3, 10000);
    again.stop();
    // Never faster than the asked interval either (the heartbeat was at 100 ms before).
    const int most = int(clock.elapsed() / 1000) + 2;
    QVERIFY2(rig.client.frames(30, mark).size() <= most,
             qPrintable(QString::number(rig.client.frames(30, mark).size())));
    QVERIFY2(rig.client.frames(0, mark).size() <= most, qPrintable(QString::number(rig.client.frames(0, mark).size())));
    // A changed interval does restart it.
    rig.requestStream(30, 50);
    QTRY_COMPARE(rig.sim.gimbal()->streamInterval(30), 50);
    const int fast = rig.client.count();
    // Five frames in three seconds are out of reach at the old one-second interval, so passing
    // shows that the 50 ms period took over.
    QTRY_VERIFY_WITH_TIMEOUT(rig.client.frames(30, fast).size() >= 5, 3000);
}

void TestVirtualGimbal::listRequestStreamsAllParameters()
{
    Rig rig;
    QVERIFY(rig.start(fastConfig("gannet")));
    rig.requestList();
    // Keyed by parameter index, so a value received twice counts once and the size tells how many
    // different parameters have arrived.
    QMap<int, mavlink::ParamValue> seen;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 // The condition is polled, and every pass reads all frames again
                                 // from the first. Inserting the same index again only overwrites
                                 // its entry.
                                 for (const auto &m : rig.client.frames(22)) {
                                     const auto v = mavlink::ParamValue::unpack(m);
                                     seen.insert(v.param_index, v);
                                 }
                                 return seen.size() == ParameterSet::Count;
                             }()),
                             5000);
    QCOMPARE(seen.size(), ParameterSet::Count);
    const QVector<float> defaults = ParameterSet::defaults(rig.sim.config().model);
    for (auto it = seen.constBegin(); it != seen.constEnd(); ++it) {
        QCOMPARE(int(it->param_count), ParameterSet::Count);
        // The id field on the wire has 16 characters, so the full name is cut to that length
        // before comparing.
        QCOMPARE(QString::fromLatin1(mavlink::text(it->param_id)), ParameterSet::names().at(it.key()).left(16));
        QCOMPARE(it->param_value, defaults.at(it.key()));
    }
    QCOMPARE(seen.value(80).param_value, 154.0f); // GIMBAL_COMPID
}

void TestVirtualGimbal::readByIndexOrName_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("answered");
    // An index of zero or more decides alone; the name sent along matches no parameter and must
    // not matter.
    QTest::newRow("by index") << 11 << QByteArray("IGNORED_NAME") << 11;
    // Index -1 tells the gimbal to look the parameter up by name; the answer still carries the
    // real index, 13.
    QTest::newRow("by name") << -1 << QByteArray("YAW_POWER") << 13;
    QTest::newRow("last index") << 89 << QByteArray() << 89;
}

void TestVirtualGimbal::readByIndexOrName()
{
    QFETCH(int, index);
    QFETCH(QByteArray, name);
    QFETCH(int, answered);
    Rig rig;
    QVERIFY(rig.start(fastConfig()));
    rig.requestParam(index, name);
    const int at = rig.client.waitFor(GimbalTestClient::id(22), 2000);
    QVERIFY(at >= 0);
    const auto v = mavlink::ParamValue::unpack(rig.client.at(at));
    QCOMPARE(int(v.param_index), answered);
    QCOMPARE(QString::fromLatin1(mavlink::text(v.param_id)), ParameterSet::names().at(answered).left(16));
}

void TestVirtualGimbal::writeIsAppliedAndEchoed_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<float>("written");
    QTest::addColumn<float>("echoed");
    QTest::newRow("plain value") << QByteArray("PITCH_P") << 55.0f << 55.0f;
    QTest::newRow("negative limit") << QByteArray("TRAVEL_MIN_PIT") << -70.0f << -70.0f;
    // 133 is 0x85, bit 7 plus 5. The gimbal drops bit 7 from the write and keeps 5.
    QTest::newRow("JOY_AXIS bit 7 is the gimbal's") << QByteArray("JOY_AXIS") << 133.0f << 5.0f;
    // A refused write is still answered, with the value the gimbal holds: 7 here, and 154 for the
    // component id in the next row.
    QTest::newRow("firmware version is read-only") << QByteArray("VERSION_X") << 9.0f << 7.0f;
    QTest::newRow("component id outside its range") << QByteArray("GIMBAL_COMPID") << 99.0f << 154.0f;
    QTest::newRow("component id in its range") << QByteArray("GIMBAL_COMPID") << 172.0f << 172.0f;
    // The name has 18 characters, so the 16-character field carries only GIMBAL_OVAN_OFFS, and
    // that must still find the parameter.
    QTest::newRow("name longer than its field") << QByteArray("GIMBAL_OVAN_OFFSET") << 14.0f << 14.0f;
}

void TestVirtualGimbal::writeIsAppliedAndEchoed()
{
    QFETCH(QByteArray, name);
    QFETCH(float, written);
    QFETCH(float, echoed);
    Rig rig;
    QVERIFY(rig.start(fastConfig()));
    // Looked up by the full name, so the echoed index shows that the write reached the intended
    // parameter even when the name was cut on the wire.
    const int index = ParameterSet::names().indexOf(QString::fromLatin1(name));
    rig.setParam(name, written);
    const int at = rig.client.waitFor(GimbalTestClient::id(22), 2000);
    QVERIFY(at >= 0);
    const auto v = mavlink::ParamValue::unpack(rig.client.at(at));
    QCOMPARE(int(v.param_index), index);
    QCOMPARE(v.param_value, echoed);
    // The echo alone could merely repeat the request; a separate read shows what the gimbal has
    // stored.
    QCOMPARE(rig.readParam(index), echoed);
}

void TestVirtualGimbal::joyAxisRequestFlag()
{
    SimConfig c = fastConfig();
    c.joyAxisRequest = true;
    Rig rig;
    QVERIFY(rig.start(c));
    // 0x80 is bit 7 alone: the request flag is up and the axis bits are all zero.
    QCOMPARE(int(rig.readParam(ParameterSet::JoyAxisIndex)), 0x80);
    // The tool answers a raised flag by writing the value back without bit 7.
    rig.setParam("JOY_AXIS", 0);
    // The write is handled in the event loop some time after setParam() returns, so the gimbal's
    // own store is polled first and then read as a peer sees it.
    QTRY_COMPARE(int(rig.sim.gimbal()->parameters().value(ParameterSet::JoyAxisIndex)), 0);
    QCOMPARE(int(rig.readParam(ParameterSet::JoyAxisIndex)), 0);
}

void TestVirtualGimbal::rebootIsSilentThenFresh()
{
    Rig rig;
    QVERIFY(rig.start(fastConfig()));
    VirtualGimbal *g = rig.sim.gimbal();
    rig.setParam("PITCH_P", 61);
    // The echo shows that the write has been applied before the reboot is asked for.
    QVERIFY(rig.client.waitFor(GimbalTestClient::id(22), 2000) >= 0);
    // A 20 ms stream is running when the reboot comes, so a gimbal that kept sending would quickly
    // break the silence checked below.
    rig.requestStream(30, 20);
    QVERIFY(rig.client.waitFor(GimbalTestClient::id(30), 2000) >= 0);

    int framesAtBoot = -1;
    // Connected before the command goes out so the signal cannot be missed. It records how many
    // frames the client held at the moment of the fresh start.
    connect(g, &VirtualGimbal::booted, this, [&] { framesAtBoot = rig.client.count(); });
    const int from = rig.client.count();
    // 246 is MAVLink's reboot and shutdown command.
    rig.command(246, 0, 0, 0, 1);
    const int ack = rig.client.waitFor(
        [](const mavlink_message_t &m) { return m.msgid == 77 && mavlink::CommandAck::unpack(m).command == 246; }, 2000,
        from);
    QVERIFY(ack >= 0);
    // The gimbal has already gone down by the time its acknowledgement is seen here.
    QVERIFY(!g->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(framesAtBoot >= 0, 5000);
    // Nothing at all between the acknowledgement and the fresh start.
    QCOMPARE(framesAtBoot, ack + 1);
    // The first start counts too, so one reboot gives 2.
    QCOMPARE(g->bootCount(), 2);

    QVERIFY(rig.client.waitFor(GimbalTestClient::id(0), 2000, ack + 1) >= 0);
    QCOMPARE(g->streamInterval(30), 0); // the tool has to ask again
    QCOMPARE(rig.readParam(2), 61.0f);  // kept across the reboot
}

void TestVirtualGimbal::realHeartbeatAndRebootTimes()
{
    SimConfig c = fastConfig();
    // Replaces the timing that came with fastConfig(), so this test runs in real time and takes
    // several seconds.
    c.timing = GimbalTiming(); // the controller's own periods
    Rig rig;
    QVERIFY(rig.start(c));
    QElapsedTimer clock;
    int at = rig.client.waitFor(GimbalTestClient::id(0), 3000);
    QVERIFY(at >= 0);
    // The clock starts at the first heartbeat, so the three beats that follow span exactly three
    // periods. The bounds are wide to tolerate a busy machine: roughly 2.1 to 4.2 seconds in
    // total.
    clock.start();
    for (int beat = 0; beat < 3; ++beat) {
        at = rig.client.waitFor(GimbalTestClient::id(0), 3000, at + 1);
        QVERIFY(at >= 0);
    }
    const qint64 perBeat = clock.elapsed() / 3;
    QVERIFY2(perBeat > 700 && perBeat < 1400, qPrintable(QString::number(perBeat)));

    // About two seconds of silence, then a fresh start.
    rig.command(246, 0, 0, 0, 1);
    const int ack = rig.client.waitFor([](const mavlink_message_t &m) { return m.msgid == 77; }, 2000, at + 1);
    QVERIFY(ack >= 0);
    // Timed from the acknowledgement to the first heartbeat after it, so the result includes the
    // reboot and whatever time the new start needs for that heartbeat.
    clock.restart();
    QVERIFY(rig.client.waitFor(GimbalTestClient::id(0), 5000, ack + 1) >= 0);
    QVERIFY2(clock.elapsed() > 1700 && clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
}

void TestVirtualGimbal::stateFileKeepsValuesAcrossRuns()
{
    // The parent directory must already exist, since only the last path component is created, with
    // the X characters replaced to make it unique.
    QTemporaryDir dir(qEnvironmentVariable("OSTRA_TEST_TMP", QDir::tempPath()) + "/stateXXXXXX");
    QVERIFY(dir.isValid());
    SimConfig c = fastConfig();
    c.statePath = dir.filePath("params.json");
    {
        // The inner scope destroys the first rig before the second one starts, so the value can
        // reach the second run only through the state file.
        Rig rig;
        QVERIFY(rig.start(c));
        rig.setParam("YAW_FOLLOW", 12);
        // Without this wait the rig could be torn down before the write has been handled.
        QVERIFY(rig.client.waitFor(GimbalTestClient::id(22), 2000) >= 0);
    }
    Rig again;
    QVERIFY(again.start(c));
    QCOMPARE(again.readParam(16), 12.0f);
    // The version still matches the model when the values come from a file.
    QCOMPARE(again.readParam(0), float(c.model.firmwareX));
}

QTEST_MAIN(TestVirtualGimbal)
#include "tst_virtualgimbal.moc"
