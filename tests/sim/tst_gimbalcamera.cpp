// The camera module peer: its own heartbeat, the reboot into its bootloader,
// the SERIAL_CONTROL check and a file transfer kept for comparison.

#include "SimFixture.h"

using namespace simtest;

namespace {
using mavlink::FileTransferHeader;

// Matches on the message id and on both parts of the sender, system 1 and component 154, so
// traffic of the gimbal controller is not taken for the camera's.
bool fromCamera(const mavlink_message_t &m, quint32 id)
{
    return m.msgid == id && m.compid == 154 && m.sysid == 1;
}
} // namespace

// Each test starts its own rig with the camera switched on. The transfer test first moves the
// camera into its bootloader; the refusal test sends the same kinds of request without that step.
class TestGimbalCamera : public QObject
{
    Q_OBJECT
private slots:
    void heartbeatOfItsOwnSystem();
    void fileTransfer_data();
    void fileTransfer();
    void refusedWhenNotInItsBootloader();

private:
    // One file-transfer request, answered before the next (the updater's stop-and-wait).
    static int transferStep(Rig &rig, FileTransferHeader h);
};

void TestGimbalCamera::heartbeatOfItsOwnSystem()
{
    SimConfig c = fastConfig();
    c.camera = true;
    Rig rig;
    QVERIFY(rig.start(c));
    const int at = rig.client.waitFor([](const mavlink_message_t &m) { return fromCamera(m, 0); }, 2000);
    QVERIFY(at >= 0);
    // 30 is MAVLink's type number for a camera.
    QCOMPARE(int(mavlink::Heartbeat::unpack(rig.client.at(at)).type), 30);
    // The controller steps aside to component 171 so that only the camera is 154.
    const int gimbal = rig.client.waitFor(
        [&](const mavlink_message_t &m) { return m.msgid == 0 && m.sysid == c.model.systemId; }, 2000);
    QVERIFY(gimbal >= 0);
    // The wait above matches by system id alone, so it relies on the model's id being different
    // from the camera's 1.
    QCOMPARE(int(rig.client.at(gimbal).compid), 171);
}

// Sends one request and returns the opcode of the camera's answer, or -1 if none came in two
// seconds or it carries another sequence number. The header is passed by value, so the caller can
// send the same request again.
int TestGimbalCamera::transferStep(Rig &rig, FileTransferHeader h)
{
    mavlink::FileTransferProtocol ftp;
    ftp.target_system = 1;
    ftp.target_component = 154;
    h.writeTo(ftp);
    // Taken before sending, so that an answer to an earlier request cannot be mistaken for this
    // one.
    const int from = rig.client.count();
    rig.client.send(ftp.packed());
    const int at = rig.client.waitFor([](const mavlink_message_t &m) { return fromCamera(m, 110); }, 2000, from);
    if (at < 0)
        return -1;
    const auto answer = FileTransferHeader::fromMessage(mavlink::FileTransferProtocol::unpack(rig.client.at(at)));
    return answer.seq_number == h.seq_number ? answer.opcode : -1;
}

void TestGimbalCamera::fileTransfer_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("441 bytes: chunks of 220, 220 and 1") << 441;
    // The size divides evenly by 220, so no short chunk follows at the end.
    QTest::newRow("exactly two chunks") << 440;
    QTest::newRow("one byte") << 1;
}

void TestGimbalCamera::fileTransfer()
{
    QFETCH(int, size);
    SimConfig c = fastConfig();
    c.camera = true;
    Rig rig;
    QVERIFY(rig.start(c));
    QVERIFY(rig.client.waitFor([](const mavlink_message_t &m) { return fromCamera(m, 0); }, 2000) >= 0);
    // The pattern repeats every 251 bytes, which does not line up with chunks of 220: they start
    // with 255, 35 and 66, so a swapped or misplaced chunk shows in the final comparison.
    QByteArray file(size, '\0');
    for (int i = 0; i < size; ++i)
        file[i] = char(255 - (i % 251));

    // Reboot into the bootloader, as the updater asks for it.
    mavlink::CommandLong reboot;
    // 246 is MAVLink's reboot command; the camera's component id goes in both as a parameter and
    // as the target.
    reboot.command = 246;
    reboot.param1 = 3;
    reboot.param2 = 154;
    reboot.target_system = 1;
    reboot.target_component = 154;
    int from = rig.client.count();
    rig.client.send(reboot.packed());
    const int ack = rig.client.waitFor([](const mavlink_message_t &m) { return fromCamera(m, 77); }, 2000, from);
    QVERIFY(ack >= 0);
    QCOMPARE(int(mavlink::CommandAck::unpack(rig.client.at(ack)).result), 0);
    // Searching from the frame after the acknowledgement skips older heartbeats. The camera has to
    // be heard again before its state is checked.
    QVERIFY(rig.client.waitFor([](const mavlink_message_t &m) { return fromCamera(m, 0); }, 3000, ack + 1) >= 0);
    QVERIFY(rig.sim.camera()->inBootloader());

    // In the bootloader the answer repeats the baud rate of the request; the refusal test below
    // expects a different value.
    mavlink::SerialControl check;
    check.baudrate = 115200;
    check.timeout = 1000;
    check.device = 100;
    check.flags = 2;
    check.target_system = 1;
    check.target_component = 154;
    from = rig.client.count();
    rig.client.send(check.packed());
    const int sc = rig.client.waitFor([](const mavlink_message_t &m) { return fromCamera(m, 126); }, 2000, from);
    QVERIFY(sc >= 0);
    QCOMPARE(mavlink::SerialControl::unpack(rig.client.at(sc)).baudrate, 115200u);

    FileTransferHeader h;
    h.opcode = FileTransferHeader::CreateFile;
    h.size = 7;
    // The file length goes into the first four data bytes, lowest byte first: 441 becomes b9 01 00
    // 00.
    for (int i = 0; i < 4; ++i)
        h.data[i] = uint8_t(size >> (8 * i));
    // 128 is the protocol's positive answer; -1 from a timeout or a wrong sequence number fails
    // here as well.
    QCOMPARE(transferStep(rig, h), 128);
    // For 441 bytes the offsets are 0, 220 and 440 with sizes 220, 220 and 1.
    for (int offset = 0; offset < size; offset += 220) {
        ++h.seq_number;
        // A fresh header keeps just the sequence number, so no data of the previous request is
        // left behind.
        h = FileTransferHeader{h.seq_number};
        h.opcode = FileTransferHeader::WriteFile;
        h.offset = uint32_t(offset);
        h.size = uint8_t(qMin(220, size - offset));
        std::memcpy(h.data, file.constData() + offset, h.size);
        QCOMPARE(transferStep(rig, h), 128);
        // A repeated request (the updater resends every 50 ms) does no harm.
        QCOMPARE(transferStep(rig, h), 128);
    }
    // Created before the closing request, because the signal is expected as a result of it.
    QSignalSpy received(rig.sim.camera(), &CameraModule::fileReceived);
    ++h.seq_number;
    h = FileTransferHeader{h.seq_number};
    h.opcode = FileTransferHeader::TerminateSession;
    QCOMPARE(transferStep(rig, h), 128);
    QCOMPARE(received.count(), 1);
    QVERIFY(received.at(0).at(1).toBool());
    QCOMPARE(rig.sim.camera()->receivedFile(), file);
}

// Sends a create request and a SERIAL_CONTROL check to a camera that was not rebooted. The first
// has to be answered with a Nak, not with silence, which transferStep would report as -1.
void TestGimbalCamera::refusedWhenNotInItsBootloader()
{
    SimConfig c = fastConfig();
    c.camera = true;
    Rig rig;
    QVERIFY(rig.start(c));
    QVERIFY(rig.client.waitFor([](const mavlink_message_t &m) { return fromCamera(m, 0); }, 2000) >= 0);
    FileTransferHeader h;
    h.opcode = FileTransferHeader::CreateFile;
    h.size = 7;
    h.data[0] = 10;
    QCOMPARE(transferStep(rig, h), int(FileTransferHeader::Nak));
    // A SERIAL_CONTROL check outside the bootloader does not confirm it.
    mavlink::SerialControl check;
    check.baudrate = 115200;
    check.device = 100;
    check.flags = 2;
    check.target_system = 1;
    check.target_component = 154;
    const int from = rig.client.count();
    rig.client.send(check.packed());
    const int sc = rig.client.waitFor([](const mavlink_message_t &m) { return fromCamera(m, 126); }, 2000, from);
    QVERIFY(sc >= 0);
    // An answer still comes, but with another baud rate, so a client must compare the value and
    // not just wait for a reply.
    QVERIFY(mavlink::SerialControl::unpack(rig.client.at(sc)).baudrate != 115200u);
}

QTEST_MAIN(TestGimbalCamera)
#include "tst_gimbalcamera.moc"
