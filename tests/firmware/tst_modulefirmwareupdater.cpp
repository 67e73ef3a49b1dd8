// The camera module update against the virtual gimbal's camera module over a
// real serial link (QSerialPort on a pseudo-terminal), with the session's
// paced send queue in between. Protocol details the well-behaved module never
// shows (late answers, answers from other components) are injected as frames
// into the same serial line.

#include "app/Wiring.h"
#include "firmware/ModuleFirmwareUpdater.h"
#include "links/SerialLink.h"
#include "mavlink/MavlinkFrame.h"
#include "mavlink/Messages.h"
#include "session/GimbalSession.h"
#include "sim/GimbalSimulator.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>
#include <unistd.h>

using mavlink::FileTransferHeader;

namespace {

// The system id given to the virtual camera module and the default sender of every injected frame,
// so the updater cannot tell the two apart by their ids.
constexpr quint8 kModuleSystem = 1;
// Upper limit in milliseconds for one wait. The waits return as soon as their condition holds, so
// a large value costs time only when a test fails; whole transfers are given four times as much.
constexpr int kWait = 8000;
// Longer than every other timer of the updater under test.
constexpr int kOwnHeartbeatMs = 150;

// The same length and seed give the same bytes on every run, so a failure can be repeated with
// identical data, and different seeds keep the files of different tests distinguishable.
QByteArray randomBytes(int n, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i)
        bytes[i] = char(gen.bounded(256));
    return bytes;
}

// A failure here ends the whole test program through qFatal, so callers can use the returned path
// without checking it. An existing file of the same name is overwritten.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

// One frame as the updater handed it over, with the time in milliseconds since Rig::start started
// its clock.
struct Sent
{
    qint64 atMs;
    mavlink_message_t msg;
};

// The virtual gimbal with its camera module, the serial link and the
// session's send queue, wired to the updater by the start-up's operations.
struct Rig
{
    // Members are destroyed in reverse order, so the simulator, declared first, outlives the
    // serial link that holds its pseudo-terminal open.
    GimbalSimulator sim;
    SerialLink serial;
    GimbalSession session; // its paced send queue carries the updater's frames
    ModuleFirmwareUpdater cam;
    MavlinkChannel injector; // frames written into the line as if from the bus
    QElapsedTimer clock;
    // Filled in the order the updater emits its frames and never shortened, so the size at some
    // moment can serve as a mark: everything from that index on was sent later.
    QList<Sent> sent;
    int moduleMessages = 0; // presence reports, one per module message

    // With cameraRunning false the module stays silent and the test speaks for it.
    bool start(bool cameraRunning)
    {
        // The module is configured even when the test speaks for it, because the injected frames
        // need the simulator's serial line. The 100 ms heartbeat and 300 ms reboot apply to the
        // tests where the virtual module itself runs.
        SimConfig config;
        GimbalModel::find(QStringLiteral("wren-u"), &config.model);
        config.serial = true;
        config.camera = true;
        config.cameraSystemId = kModuleSystem;
        config.timing.heartbeatMs = 100;
        config.timing.rebootMs = 300;
        QString error;
        if (!sim.start(config, &error)) {
            qWarning("simulator: %s", qPrintable(error));
            return false;
        }
        // The module is stopped only after the simulator has started, so it may already have put
        // frames on the line; the marker further down clears those out before the updater listens.
        if (!cameraRunning)
            sim.camera()->stop();
        QObject::connect(&session, &GimbalSession::messageReadyToSendToLink, &serial,
                         &SerialLink::send_message_to_comport);
        serial.set_portname(sim.serialPath());
        serial.openSerialPort(false);
        if (!serial.get_serial_status())
            return false;
        // Whatever the module said before the test listens is not part of the
        // test: a marker written now reaches the link after all of it.
        QByteArray heard;
        // The lambda holds a reference to the local buffer, so the connection must be cut before
        // this function returns. That is why the disconnect comes ahead of the check of the
        // result. Collecting all bytes also lets the marker be found when it arrives split over
        // several reads.
        const auto listening = QObject::connect(&serial, &SerialLink::mavlink_data_ready,
                                                [&heard](const QByteArray &data) { heard += data; });
        mavlink::CommandAck marker;
        marker.command = 246;
        marker.result = 4;
        // The finished bytes are kept because the search needs exactly what was sent; framing the
        // message a second time could give a different sequence number and checksum.
        const QByteArray markerBytes = frameOf(marker.packed(), 0, kModuleSystem);
        sim.serial()->sendFrame(markerBytes);
        const bool drained = QTest::qWaitFor([&] { return heard.contains(markerBytes); }, kWait);
        QObject::disconnect(listening);
        if (!drained)
            return false;
        // The updater's own heartbeat marks time for the checks that nothing was sent.
        cam.setHeartbeatInterval(kOwnHeartbeatMs);
        clock.start();
        // The updater is connected only now that the line is drained, so its presence flag and
        // module id start out untouched by anything the module said earlier.
        Wiring::serialLinkToModuleUpdater(&serial, &cam);
        Wiring::moduleUpdaterToSession(&session, &cam);
        // Recorded at the moment the updater emits, ahead of the session's pacing. The list
        // therefore shows what was asked to be sent and when, not when it reached the line.
        QObject::connect(&cam, &ModuleFirmwareUpdater::binaryFW_write_to_queue, &cam, [this](mavlink_message_t m) {
            sent.append({clock.elapsed(), m});
        });
        QObject::connect(&cam, &ModuleFirmwareUpdater::sig_binaryFw_CamState, &cam, [this] { ++moduleMessages; });
        return true;
    }

    // The message is taken by value, so the ids are filled in on a copy and the caller can send
    // the same message again. Mind the order of the ids: component first here, system first in
    // finalize.
    QByteArray frameOf(mavlink_message_t msg, quint8 compid, quint8 sysid)
    {
        injector.finalize(msg, sysid, compid, false);
        return MavlinkFrame::toBytes(msg);
    }
    // Written on the simulator's side of the pseudo-terminal, so the frame reaches the updater
    // through the real serial link. It is handled only when the event loop runs, so a test has to
    // wait before it checks the effect.
    void inject(mavlink_message_t msg, quint8 compid = ModuleFirmwareUpdater::moduleComponentId,
                quint8 sysid = kModuleSystem)
    {
        sim.serial()->sendFrame(frameOf(msg, compid, sysid));
    }
    // The sender's ids, not the contents, make this the module's heartbeat: the test with other
    // components sends type 30 too, and the updater must not take it for the module.
    void injectHeartbeat(quint8 compid = ModuleFirmwareUpdater::moduleComponentId, quint8 sysid = kModuleSystem)
    {
        mavlink::Heartbeat hb;
        hb.type = 30;
        hb.autopilot = 8;
        hb.system_status = 4;
        hb.mavlink_version = 3;
        inject(hb.packed(), compid, sysid);
    }
    // Result 0 accepts the reboot and moves the updater on; result 4 refuses it and changes no
    // state, which is why sync can use it. The target 240/250 is the identity the updater puts on
    // its own frames.
    void injectAck(quint8 result, quint8 compid = ModuleFirmwareUpdater::moduleComponentId)
    {
        mavlink::CommandAck ack;
        ack.command = 246;
        ack.result = result;
        ack.target_system = 240;
        ack.target_component = 250;
        inject(ack.packed(), compid);
    }
    // The baud rate decides: 115200, the rate the updater asks for, confirms the bootloader, while
    // 57600 leaves the check running.
    void injectSerialReply(quint32 baud, quint8 compid = ModuleFirmwareUpdater::moduleComponentId)
    {
        mavlink::SerialControl sc;
        sc.baudrate = baud;
        sc.timeout = 1000;
        sc.device = 100;
        sc.flags = 1;
        inject(sc.packed(), compid);
    }
    // An answer counts only if its sequence number is that of the pending request. Opcode 128 is
    // the positive answer in these tests and Nak the negative one. The header has to be written
    // into the message before packing, since only the packed message is sent.
    void injectFileAnswer(quint16 seq, quint8 opcode, quint8 requestOpcode,
                          quint8 compid = ModuleFirmwareUpdater::moduleComponentId)
    {
        FileTransferHeader h;
        h.seq_number = seq;
        h.opcode = opcode;
        h.req_opcode = requestOpcode;
        mavlink::FileTransferProtocol ftp;
        ftp.target_system = 240;
        ftp.target_component = 250;
        h.writeTo(ftp);
        inject(ftp.packed(), compid);
    }

    // Returns once every frame injected so far has been handled: a refused
    // reboot acknowledgement, which changes nothing in any state, is injected
    // last and its presence report awaited.
    bool sync()
    {
        const int before = moduleMessages;
        injectAck(4);
        return QTest::qWaitFor([&] { return moduleMessages > before; }, kWait);
    }

    // Lets the updater's timers run: returns once a witness timer of its
    // heartbeat interval has fired twice, by when each of its shorter timers
    // has fired as well.
    bool settle() { return TestEnv::waitTicks(kOwnHeartbeatMs, 2); }

    // The second argument is an index into the list of sent frames, not a time, and the default of
    // 0 covers everything since the rig started.
    QList<Sent> sentOf(quint32 msgid, int from = 0) const
    {
        QList<Sent> out;
        for (int i = from; i < sent.size(); ++i)
            if (sent.at(i).msg.msgid == msgid)
                out.append(sent.at(i));
        return out;
    }
    // Repeats are included: an unanswered request goes out again and again and appears here once
    // for each sending, so callers that count requests must fold them first.
    QList<FileTransferHeader> fileRequests(int from = 0) const
    {
        QList<FileTransferHeader> out;
        for (const Sent &s : sentOf(mavlink::FileTransferProtocol::kId, from))
            out.append(FileTransferHeader::fromMessage(mavlink::FileTransferProtocol::unpack(s.msg)));
        return out;
    }
    // Index in `sent` of the first message from `from` on that matches, -1 if none yet.
    int findSent(int from, const std::function<bool(const mavlink_message_t &)> &match) const
    {
        for (int i = from; i < sent.size(); ++i)
            if (match(sent.at(i).msg))
                return i;
        return -1;
    }
    // Each poll searches again from the given index, so a frame already recorded satisfies the
    // wait at once. To demand a new frame, pass the current size of the list, or one past the
    // index of a known frame. The result is an index into that list, or -1 on timeout.
    int waitSent(int from, const std::function<bool(const mavlink_message_t &)> &match, int timeoutMs = kWait)
    {
        int at = -1;
        return QTest::qWaitFor([&] { return (at = findSent(from, match)) >= 0; }, timeoutMs) ? at : -1;
    }
};

bool isId(const mavlink_message_t &m, quint32 id)
{
    return m.msgid == id;
}

// Opcode and sequence number together name one request: the create is 0, the writes follow from 1,
// and the terminate comes after the last write. For a 200-byte file that is create 0, write 1,
// terminate 2. A repeated request has the same pair, so this also matches repeats.
std::function<bool(const mavlink_message_t &)> fileRequest(quint8 opcode, quint16 seq)
{
    return [opcode, seq](const mavlink_message_t &m) {
        if (m.msgid != mavlink::FileTransferProtocol::kId)
            return false;
        const auto h = FileTransferHeader::fromMessage(mavlink::FileTransferProtocol::unpack(m));
        return h.opcode == opcode && h.seq_number == seq;
    };
}

} // namespace

// The tests work in two ways. With the virtual module running, they check whole transfers, their
// contents and their order. With the module silent, the test injects every answer itself and so
// can hold the updater in any state and feed it late, wrong or foreign answers. A run passes from
// the reboot request through the bootloader check to the file transfer, and the private helpers
// bring a silent rig to a chosen point on that path.
class UpdateCameraTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir{TestEnv::tempRoot() + QStringLiteral("/camera-XXXXXX")};

    // Starts the transfer with the silent module and answers its first tick
    // with a heartbeat (the start forgets the earlier one); returns once the
    // reboot request is out.
    bool startAndReachReboot(Rig &rig)
    {
        // Needs a selected file and a module already seen, otherwise the start does nothing and
        // the wait below times out.
        rig.cam.binary_upgrade_start();
        if (!QTest::qWaitFor([&] { return rig.cam.state() == ModuleFirmwareUpdater::StateRebootRequest; }, kWait))
            return false;
        rig.injectHeartbeat();
        // Searches from the very first frame, so this helper proves something only once per rig;
        // on a second call the old reboot request would satisfy it immediately.
        return rig.waitSent(0, [](const mavlink_message_t &m) { return isId(m, mavlink::CommandLong::kId); }) >= 0;
    }

    // Speaks for the silent module until the first write request is out:
    // heartbeat, reboot acknowledgement, new heartbeat, bootloader reply,
    // create answer. Returns the index in rig.sent of the first write.
    int driveToFirstWrite(Rig &rig)
    {
        // The start is refused until a module has been heard, so one heartbeat is needed before it
        // and another after it.
        rig.injectHeartbeat();
        if (!QTest::qWaitFor([&] { return rig.cam.isHeartbeatSeen(); }, kWait))
            return -1;
        if (!startAndReachReboot(rig))
            return -1;
        rig.injectAck(0);
        // The state must have changed before the next heartbeat is sent: accepting the reboot
        // clears the presence flag, and a heartbeat handled earlier would be forgotten with it.
        if (!QTest::qWaitFor([&] { return rig.cam.state() == ModuleFirmwareUpdater::StateBootloaderCheck; }, kWait))
            return -1;
        rig.injectHeartbeat();
        if (rig.waitSent(0, [](const mavlink_message_t &m) { return isId(m, mavlink::SerialControl::kId); }) < 0)
            return -1;
        rig.injectSerialReply(115200);
        if (rig.waitSent(0, fileRequest(FileTransferHeader::CreateFile, 0)) < 0)
            return -1;
        // The answer carries the create request's number 0, which moves the pending number to 1,
        // the first write.
        rig.injectFileAnswer(0, 128, FileTransferHeader::CreateFile);
        return rig.waitSent(0, fileRequest(FileTransferHeader::WriteFile, 1));
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void selectingFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size"); // -1: no file at all
        QTest::addColumn<bool>("asUrl");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("reported"); // refused with sig_binaryFw_fileError
        QTest::addColumn<QList<int>>("lengths");

        // 441 is 2 * 220 + 1, so it gives two full chunks and a last one of a single byte; the
        // next rows sit exactly on the chunk boundary and one byte past it.
        QTest::newRow("441 bytes: 220, 220, 1")
            << "cam441.bin" << 441 << true << true << false << QList<int>{220, 220, 1};
        QTest::newRow("exactly one chunk") << "cam220.bin" << 220 << true << true << false << QList<int>{220};
        QTest::newRow("one byte past a chunk") << "cam221.bin" << 221 << true << true << false << QList<int>{220, 1};
        QTest::newRow("plain path") << "plain.bin" << 5 << false << true << false << QList<int>{5};
        QTest::newRow("escaped URL with a space") << "my cam.bin" << 3 << true << true << false << QList<int>{3};
        // The extension is compared with its case and its dot. A name that fails is refused
        // quietly, with no error signal, whereas the empty and the missing file further down have
        // a good name and are reported.
        QTest::newRow("upper-case extension") << "update.BIN" << 441 << true << false << false << QList<int>{};
        QTest::newRow("hex file") << "firmware.hex" << 441 << true << false << false << QList<int>{};
        QTest::newRow("named bin without a dot") << "bin" << 441 << true << false << false << QList<int>{};
        QTest::newRow("empty file") << "empty.bin" << 0 << true << false << true << QList<int>{};
        QTest::newRow("missing file") << "missing.bin" << -1 << true << false << true << QList<int>{};
    }
    void selectingFile()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(bool, asUrl);
        QFETCH(bool, accepted);
        QFETCH(bool, reported);
        QFETCH(QList<int>, lengths);

        // For the missing file the size is -1: qMax turns it into zero bytes, and the unsigned sum
        // wraps round to seed 6, which goes unused. Only the path is made in that case.
        const QByteArray content = randomBytes(qMax(size, 0), quint32(size) + 7);
        const QString path = size >= 0 ? writeFile(m_dir, name, content) : m_dir.filePath(name);
        ModuleFirmwareUpdater cam;
        // A good file selected before must not survive a refused selection.
        const QString previous = writeFile(m_dir, QStringLiteral("previous.bin"), "abc");
        QVERIFY(cam.check_browse_file(fileUrl(previous)));
        // Created after the good selection, so it counts only signals from the selection under
        // test.
        QSignalSpy refused(&cam, &ModuleFirmwareUpdater::sig_binaryFw_fileError);

        QCOMPARE(cam.check_browse_file(asUrl ? fileUrl(path) : path), accepted);
        QCOMPARE(refused.count(), reported ? 1 : 0);
        // A refusal must leave no chunks and size 0, and not the three bytes of the previous file.
        // If those stayed, a start after a refused choice would send the old file.
        const ModuleImageFile &file = cam.selectedFile();
        QCOMPARE(file.chunkCount(), lengths.size());
        QCOMPARE(int(file.fileSize()), accepted ? size : 0);
        QByteArray joined;
        // Chunks are numbered from 0 without gaps, and the stated length has to agree with the
        // bytes held. Joining them must give back the file, so no byte is lost, doubled or moved
        // at a boundary.
        for (int i = 0; i < file.chunkCount(); ++i) {
            const BinaryChunk &c = file.chunks().at(i);
            QCOMPARE(int(c.index), i);
            QCOMPARE(int(c.length), lengths.at(i));
            QCOMPARE(c.bytes.size(), lengths.at(i));
            joined += c.bytes;
        }
        if (accepted)
            QCOMPARE(joined, content);
    }

    void unreadableOrOddFilesRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("directory named .bin") << "directory";
        QTest::newRow("file without read permission") << "unreadable";
    }
    void unreadableOrOddFilesRefused()
    {
        QFETCH(QString, kind);
        QString path;
        if (kind == QLatin1String("directory")) {
            path = m_dir.filePath(QStringLiteral("folder.bin"));
            // The directory's name passes the extension rule, so the refusal has to come from
            // trying to use it as a file, and it is therefore reported.
            QVERIFY(QDir().mkpath(path));
        } else {
            // Root may read a file whatever its permissions say, so the refusal expected here
            // would not happen; only this data row is skipped.
            if (::geteuid() == 0)
                QSKIP("permissions do not keep root from reading");
            path = writeFile(m_dir, QStringLiteral("locked.bin"), randomBytes(300, 3));
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
        ModuleFirmwareUpdater cam;
        QSignalSpy refused(&cam, &ModuleFirmwareUpdater::sig_binaryFw_fileError);
        QVERIFY(!cam.check_browse_file(fileUrl(path)));
        QCOMPARE(refused.count(), 1);
        QVERIFY(!refused.first().first().toString().isEmpty());
        QVERIFY(cam.selectedFile().isEmpty());
    }

    // Chunk indexes are 16-bit: 65536 chunks fit, one byte more does not.
    void sizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        // 65536 * 220 is 14417920 bytes, whose last chunk has index 65535, the highest a 16-bit
        // number can hold. One more byte would need index 65536, which would wrap to 0.
        QTest::newRow("65536 full chunks") << qint64(65536) * 220 << true;
        QTest::newRow("one byte more") << qint64(65536) * 220 + 1 << false;
    }
    void sizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        const QString path = m_dir.filePath(QStringLiteral("large.bin"));
        {
            // The inner block closes the file before the updater opens it. Both rows use the same
            // path, so Truncate starts over each time, and resize sets the length without the test
            // having to write that much data.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(f.resize(size));
        }
        ModuleFirmwareUpdater cam;
        QSignalSpy refused(&cam, &ModuleFirmwareUpdater::sig_binaryFw_fileError);
        QCOMPARE(cam.check_browse_file(fileUrl(path)), accepted);
        QCOMPARE(refused.count(), accepted ? 0 : 1);
        if (accepted) {
            QCOMPARE(cam.selectedFile().chunkCount(), 65536);
            QCOMPARE(int(cam.selectedFile().chunks().last().index), 65535);
            QCOMPARE(qint64(cam.selectedFile().fileSize()), size);
        }
    }

    void presenceSignals()
    {
        Rig rig;
        // With the module silent, each report counted below belongs to exactly one injected frame.
        QVERIFY(rig.start(false));
        QSignalSpy presence(&rig.cam, &ModuleFirmwareUpdater::sig_binaryFw_CamState);
        // The screen's query answers true whatever has been seen.
        rig.cam.getState_heartbeat();
        QCOMPARE(presence.count(), 1);
        QCOMPARE(presence.takeFirst().first().toBool(), true);
        // The query's answer is for the screen alone; it must not mark the module as seen, or a
        // start would be allowed with nothing connected.
        QVERIFY(!rig.cam.isHeartbeatSeen());

        // Each module message reports the presence as it was before that message.
        rig.injectHeartbeat();
        // takeFirst empties the spy after each step, so the expected count is 1 every time. The
        // first heartbeat reports false because nothing had been seen before it; the second
        // reports true.
        QTRY_COMPARE_WITH_TIMEOUT(presence.count(), 1, kWait);
        QCOMPARE(presence.takeFirst().first().toBool(), false);
        QVERIFY(rig.cam.isHeartbeatSeen());
        // System and component id are learned from the heartbeat, and the requests of a transfer
        // are later addressed to them.
        QCOMPARE(rig.cam.moduleSystemId(), kModuleSystem);
        QCOMPARE(rig.cam.moduleComponent(), quint8(154));
        rig.injectHeartbeat();
        QTRY_COMPARE_WITH_TIMEOUT(presence.count(), 1, kWait);
        QCOMPARE(presence.takeFirst().first().toBool(), true);
    }

    void startNeedsModuleAndFile()
    {
        Rig rig;
        QVERIFY(rig.start(false));
        QSignalSpy errors(&rig.cam, &ModuleFirmwareUpdater::sig_binaryFw_error);
        const QString path = writeFile(m_dir, QStringLiteral("start.bin"), randomBytes(441, 9));
        QVERIFY(rig.cam.check_browse_file(fileUrl(path)));

        // No module heartbeat yet: nothing happens.
        rig.cam.binary_upgrade_start();
        // Without a module the start is ignored without an error, while a missing file is reported
        // as ErrorNoFile once a module is there.
        QVERIFY(!rig.cam.isTransferRunning());
        QCOMPARE(errors.count(), 0);

        // A module, but the selection was replaced by an empty file: refused with an error.
        rig.injectHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(rig.cam.isHeartbeatSeen(), kWait);
        const QString empty = writeFile(m_dir, QStringLiteral("nothing.bin"), QByteArray());
        // The refused choice also drops the good file selected at the top, so the module is now
        // present but there is nothing to send.
        QVERIFY(!rig.cam.check_browse_file(fileUrl(empty)));
        rig.cam.binary_upgrade_start();
        QVERIFY(!rig.cam.isTransferRunning());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toInt(), int(ModuleFirmwareUpdater::ErrorNoFile));
        // Proving that nothing was sent needs time to pass: a wrongly started transfer would send
        // its first frame from a timer, so the lists are checked only after the timers have had
        // their turn.
        QVERIFY(rig.settle());
        QVERIFY(rig.sentOf(mavlink::CommandLong::kId).isEmpty());
        QVERIFY(rig.sentOf(mavlink::FileTransferProtocol::kId).isEmpty());
    }

    // The updater's own heartbeat is a second voice on the gimbal's bus: it
    // speaks only while a transfer runs, framed as the gimbal frames.
    void ownHeartbeatOnlyDuringATransfer_data()
    {
        QTest::addColumn<bool>("version1");
        QTest::newRow("version-2 gimbal") << false;
        QTest::newRow("version-1 gimbal") << true;
    }
    void ownHeartbeatOnlyDuringATransfer()
    {
        QFETCH(bool, version1);
        Rig rig;
        QVERIFY(rig.start(true));
        if (version1) {
            // The session learns the gimbal's framing from its heartbeat; the
            // updater follows through the start-up's wiring.
            MavlinkChannel gimbal;
            gimbal.setSendVersion1(true);
            mavlink::Heartbeat hb;
            hb.type = 26;
            hb.mavlink_version = 1;
            mavlink_message_t msg = hb.packed();
            // The frame is handed to the session directly instead of over the line, so the session
            // learns version 1 while the camera module on the line carries on as before.
            gimbal.finalize(msg, 10, 154);
            rig.session.processProtocolMessageReceived(MavlinkFrame::toBytes(msg));
            QVERIFY(rig.session.isMavlinkV1Protocol());
        }
        QTRY_VERIFY_WITH_TIMEOUT(rig.cam.isHeartbeatSeen(), kWait);
        // Two heartbeat intervals pass with a module present but no transfer, long enough for a
        // heartbeat that ran by mistake to show up in the list.
        QVERIFY(rig.settle());
        QVERIFY(rig.sentOf(mavlink::Heartbeat::kId).isEmpty());
        QVERIFY(!rig.cam.isHeartbeatRunning());

        QSignalSpy success(&rig.cam, &ModuleFirmwareUpdater::sig_binaryFw_Success);
        QSignalSpy received(rig.sim.camera(), &CameraModule::fileReceived);
        // 1500 bytes make seven chunks, six full ones and a last one of 180, so the transfer takes
        // nine requests with the create and the terminate.
        const QByteArray image = randomBytes(1500, 31);
        QVERIFY(rig.cam.check_browse_file(fileUrl(writeFile(m_dir, QStringLiteral("beat.bin"), image))));
        rig.cam.binary_upgrade_start();
        QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, 4 * kWait);
        QCOMPARE(received.first().at(0).toByteArray(), image);
        const QList<Sent> beats = rig.sentOf(mavlink::Heartbeat::kId);
        QVERIFY(!beats.isEmpty());
        for (const Sent &beat : beats) {
            // Only the heartbeat follows the gimbal's framing; the loop after this one checks that
            // the file requests do not.
            QCOMPARE(beat.msg.isVersion1(), version1);
            QCOMPARE(int(beat.msg.sysid), int(ModuleFirmwareUpdater::kOwnSystemId));
        }
        // The transfer frames themselves stay in version 2.
        for (const Sent &f : rig.sentOf(mavlink::FileTransferProtocol::kId))
            QVERIFY(!f.msg.isVersion1());

        // The mark is taken after success, so a heartbeat found from here on would mean that the
        // timer outlived the transfer.
        const int after = rig.sent.size();
        QVERIFY(!rig.cam.isHeartbeatRunning());
        QVERIFY(rig.settle());
        QVERIFY(rig.sentOf(mavlink::Heartbeat::kId, after).isEmpty());
    }

    void transferDeliversFileIntact()
    {
        Rig rig;
        QVERIFY(rig.start(true));
        QTRY_VERIFY_WITH_TIMEOUT(rig.cam.isHeartbeatSeen(), kWait);
        QSignalSpy success(&rig.cam, &ModuleFirmwareUpdater::sig_binaryFw_Success);
        QSignalSpy errors(&rig.cam, &ModuleFirmwareUpdater::sig_binaryFw_error);
        QSignalSpy percent(&rig.cam, &ModuleFirmwareUpdater::sig_binaryFw_percent);
        QSignalSpy received(rig.sim.camera(), &CameraModule::fileReceived);
        // The session's own traffic shares the queue and takes its own sequence numbers.
        QTimer sessionTraffic;
        // The session's heartbeats every 30 ms mix with the updater's frames in the same queue. If
        // both drew on one sequence counter, the updater's numbers would show gaps, which the loop
        // at the end of the test would find.
        QObject::connect(&sessionTraffic, &QTimer::timeout, &rig.session, &GimbalSession::sendHeartBeat);
        sessionTraffic.start(30);

        // Two files in a row: the second run starts again from the finished state.
        const QList<int> sizes = {441, 221};
        for (int run = 0; run < sizes.size(); ++run) {
            const int size = sizes.at(run);
            const QByteArray image = randomBytes(size, quint32(100 + run));
            const QString path = writeFile(m_dir, QStringLiteral("image%1.bin").arg(run), image);
            QVERIFY(rig.cam.check_browse_file(fileUrl(path)));
            // Frames of the earlier run stay in the list, so every search in this run starts from
            // here.
            const int from = rig.sent.size();
            percent.clear();
            rig.cam.binary_upgrade_start();
            QVERIFY(rig.cam.isTransferRunning());

            QTRY_COMPARE_WITH_TIMEOUT(received.count(), run + 1, 4 * kWait);
            // Success comes with the module's answer to the terminate request.
            QTRY_COMPARE_WITH_TIMEOUT(success.count(), run + 1, kWait);
            QCOMPARE(errors.count(), 0);
            QCOMPARE(received.last().at(0).toByteArray(), image);
            QVERIFY(received.last().at(1).toBool());
            // The size the module read from the create request, checked apart from the contents
            // because it is sent before any chunk.
            QCOMPARE(rig.sim.camera()->announcedSize(), quint32(size));
            QVERIFY(!rig.cam.isTransferRunning());
            QCOMPARE(rig.cam.state(), quint8(ModuleFirmwareUpdater::StateIdle));

            // Reboot request, then the bootloader check, then the file transfer.
            const int reboot = rig.findSent(from, [](const mavlink_message_t &m) { return isId(m, 76); });
            // 76, 126 and 110 are the message ids of CommandLong, SerialControl and
            // FileTransferProtocol, the first frames of the three stages.
            const int check = rig.findSent(from, [](const mavlink_message_t &m) { return isId(m, 126); });
            const int create = rig.findSent(from, [](const mavlink_message_t &m) { return isId(m, 110); });
            QVERIFY(reboot >= 0 && check > reboot && create > check);
            const auto cmd = mavlink::CommandLong::unpack(rig.sent.at(reboot).msg);
            QCOMPARE(int(cmd.command), 246);
            QCOMPARE(cmd.param1, 3.0f);
            // The reboot names the module's component, 154, in its second parameter as well as in
            // the target field.
            QCOMPARE(cmd.param2, 154.0f);
            QCOMPARE(cmd.param3 + cmd.param4 + cmd.param5 + cmd.param6 + cmd.param7, 0.0f);
            QCOMPARE(int(cmd.target_system), int(kModuleSystem));
            QCOMPARE(int(cmd.target_component), 154);
            QCOMPARE(int(cmd.confirmation), 0);
            const auto sc = mavlink::SerialControl::unpack(rig.sent.at(check).msg);
            QCOMPARE(sc.baudrate, 115200u);
            QCOMPARE(int(sc.timeout), 1000);
            QCOMPARE(int(sc.device), 100);
            QCOMPARE(int(sc.flags), 2);
            QCOMPARE(int(sc.count), 0);
            QCOMPARE(int(sc.target_system), int(kModuleSystem));
            QCOMPARE(int(sc.target_component), 154);

            // The distinct file-transfer requests, repeats folded.
            QList<FileTransferHeader> requests;
            // A request may go out more than once before its answer arrives. A repeat has the
            // number and opcode of the request before it, so comparing with the last one kept is
            // enough.
            for (const FileTransferHeader &h : rig.fileRequests(from)) {
                if (requests.isEmpty() || requests.last().seq_number != h.seq_number
                    || requests.last().opcode != h.opcode)
                    requests.append(h);
            }
            // Division rounded up: (441 + 219) / 220 is 3 and (221 + 219) / 220 is 2. The create
            // and the terminate make it five and four requests.
            const int chunks = (size + 219) / 220;
            QCOMPARE(requests.size(), chunks + 2);
            const FileTransferHeader &c = requests.first();
            QCOMPARE(int(c.opcode), int(FileTransferHeader::CreateFile));
            QCOMPARE(int(c.seq_number), 0);
            QCOMPARE(int(c.size), 7);
            QCOMPARE(c.offset, 0u);
            // The create request carries the file size as seven bytes, lowest byte first: 441 is
            // 0x01B9, hence b9 01 and zeros, and 221 is 0xDD.
            const QByteArray sizeBytes(reinterpret_cast<const char *>(c.data), 7);
            QCOMPARE(sizeBytes,
                     run == 0 ? QByteArray::fromHex("b9010000000000") : QByteArray::fromHex("dd000000000000"));
            for (int i = 0; i < chunks; ++i) {
                const FileTransferHeader &w = requests.at(1 + i);
                // For 441 bytes the third chunk has i = 2: length 441 - 440 = 1, offset 440 and
                // sequence number 3, one ahead of the index because the create used 0.
                const int length = qMin(220, size - 220 * i);
                QCOMPARE(int(w.opcode), int(FileTransferHeader::WriteFile));
                QCOMPARE(int(w.seq_number), 1 + i);
                QCOMPARE(w.offset, quint32(220 * i));
                QCOMPARE(int(w.size), length);
                QCOMPARE(QByteArray(reinterpret_cast<const char *>(w.data), length), image.mid(220 * i, length));
            }
            QCOMPARE(int(requests.last().opcode), int(FileTransferHeader::TerminateSession));
            QCOMPARE(int(requests.last().size), 0);

            // Progress: one step per acknowledged chunk, never above 100.
            QList<int> steps;
            // The same value may be reported several times in a row, so only changes are kept, and
            // a falling value fails at once.
            for (const auto &args : percent) {
                const int p = args.first().toInt();
                QVERIFY(steps.isEmpty() || p >= steps.last());
                if (steps.isEmpty() || p != steps.last())
                    steps.append(p);
            }
            QList<int> expected;
            for (int k = 0; k < chunks; ++k)
                expected.append(k * 100 / chunks);
            QCOMPARE(steps, expected);
        }

        // Own channel: version 2, unsigned, this tool's identity, one unbroken
        // sequence although the session sent its heartbeats all along.
        for (int i = 0; i < rig.sent.size(); ++i) {
            // This loop covers both runs, so the sequence must also continue from the first
            // transfer into the second. The number is one byte, and 255 is followed by 0.
            const mavlink_message_t &m = rig.sent.at(i).msg;
            QCOMPARE(int(m.magic), int(MAVLINK_STX_V2));
            QVERIFY(!m.isSigned());
            QCOMPARE(int(m.sysid), 240);
            QCOMPARE(int(m.compid), 250);
            if (i > 0)
                QCOMPARE(int(m.seq), (rig.sent.at(i - 1).msg.seq + 1) & 0xFF);
        }
    }

    void negativeAnswerFromModuleAborts()
    {
        Rig rig;
        QVERIFY(rig.start(true));
        QTRY_VERIFY_WITH_TIMEOUT(rig.cam.isHeartbeatSeen(), kWait);
        QSignalSpy success(&rig.cam, &ModuleFirmwareUpdater::sig_binaryFw_Success);
        QSignalSpy errors(&rig.cam, &ModuleFirmwareUpdater::sig_binaryFw_error);
        QSignalSpy received(rig.sim.camera(), &CameraModule::fileReceived);
        const QByteArray image = randomBytes(700, 77);
        QVERIFY(rig.cam.check_browse_file(fileUrl(writeFile(m_dir, QStringLiteral("refused.bin"), image))));

        // From here the virtual module refuses the writes, so the error comes from a real negative
        // answer in the middle of a transfer of 700 bytes, or four chunks.
        FaultPlan refuse;
        refuse.refuseWrites = true;
        rig.sim.setFaultPlan(refuse);
        rig.cam.binary_upgrade_start();
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 4 * kWait);
        QCOMPARE(errors.first().first().toInt(), int(ModuleFirmwareUpdater::ErrorNegativeAnswer));
        QVERIFY(!rig.cam.isTransferRunning());
        QCOMPARE(rig.cam.state(), quint8(ModuleFirmwareUpdater::StateIdle));
        // Taken after the error: an abort that left the repeat timer running would add further
        // file requests behind this mark.
        const int afterAbort = rig.sent.size();
        QVERIFY(rig.settle());
        QVERIFY(rig.fileRequests(afterAbort).isEmpty());
        QCOMPARE(success.count(), 0);
        QCOMPARE(received.count(), 0);

        // Once the module takes files again, a new start sends the whole file.
        rig.sim.setFaultPlan(FaultPlan());
        // No file is chosen again before this start, so the selection has to survive the abort.
        // The transfer must also begin from the create and not resume at the refused chunk, or the
        // module would not receive the whole image.
        rig.cam.binary_upgrade_start();
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 4 * kWait);
        QCOMPARE(received.first().at(0).toByteArray(), image);
        QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, kWait);
        // Still the single error from the first attempt; the second run added none.
        QCOMPARE(errors.count(), 1);
    }

    void rebootAndBootloaderCheck()
    {
        Rig rig;
        QVERIFY(rig.start(false));
        QVERIFY(rig.cam.check_browse_file(fileUrl(writeFile(m_dir, QStringLiteral("boot.bin"), randomBytes(441, 5)))));
        rig.injectHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(rig.cam.isHeartbeatSeen(), kWait);
        QVERIFY(startAndReachReboot(rig));

        // A refused reboot is ignored; the request keeps going out.
        rig.injectAck(4);
        // An ignored answer leaves no change to wait for, so sync is what shows that the frames
        // have been read before the state is checked.
        QVERIFY(rig.sync());
        QCOMPARE(rig.cam.state(), quint8(ModuleFirmwareUpdater::StateRebootRequest));
        const int mark = rig.sent.size();
        QVERIFY(rig.waitSent(mark, [](const mavlink_message_t &m) { return isId(m, 76); }) >= 0);

        // The accepted reboot waits for the module's next heartbeat.
        rig.injectAck(0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.cam.state(), quint8(ModuleFirmwareUpdater::StateBootloaderCheck), kWait);
        // Accepting the reboot clears the presence flag. The module has yet to restart, and only a
        // heartbeat that comes after this point shows that it is back.
        QVERIFY(!rig.cam.isHeartbeatSeen());
        const int acked = rig.sent.size();
        QVERIFY(rig.settle());
        // Between the accepted reboot and the next heartbeat the updater stays quiet: the
        // bootloader is not asked yet, and the reboot is no longer repeated, which could restart
        // the module a second time.
        QVERIFY(rig.sentOf(mavlink::SerialControl::kId, acked).isEmpty());
        QVERIFY(rig.sentOf(mavlink::CommandLong::kId, acked).isEmpty());
        rig.injectHeartbeat();
        QVERIFY(rig.waitSent(acked, [](const mavlink_message_t &m) { return isId(m, 126); }) >= 0);

        // Another baud rate keeps the check going.
        rig.injectSerialReply(57600);
        QVERIFY(rig.sync());
        QCOMPARE(rig.cam.state(), quint8(ModuleFirmwareUpdater::StateBootloaderCheck));
        // Marked after the wrong reply, so the wait below needs a freshly repeated check and not
        // one sent before it.
        const int wrongBaud = rig.sent.size();
        QVERIFY(rig.waitSent(wrongBaud, [](const mavlink_message_t &m) { return isId(m, 126); }) >= 0);
        QVERIFY(rig.fileRequests().isEmpty());

        rig.injectSerialReply(115200);
        QVERIFY(rig.waitSent(0, fileRequest(FileTransferHeader::CreateFile, 0)) >= 0);
        QCOMPARE(rig.cam.state(), quint8(ModuleFirmwareUpdater::StateFileTransfer));
    }

    void lateAndStrayAnswersIgnored()
    {
        Rig rig;
        QVERIFY(rig.start(false));
        QVERIFY(
            rig.cam.check_browse_file(fileUrl(writeFile(m_dir, QStringLiteral("stray.bin"), randomBytes(441, 31)))));
        QSignalSpy errors(&rig.cam, &ModuleFirmwareUpdater::sig_binaryFw_error);
        rig.injectHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(rig.cam.isHeartbeatSeen(), kWait);

        // Nothing running: answers of every kind, a negative one included.
        rig.injectAck(0);
        rig.injectSerialReply(115200);
        // A negative answer would abort a running transfer, but with nothing running it must
        // neither raise an error nor change the state.
        rig.injectFileAnswer(0, FileTransferHeader::Nak, FileTransferHeader::CreateFile);
        QVERIFY(rig.sync());
        QCOMPARE(rig.cam.state(), quint8(ModuleFirmwareUpdater::StateIdle));
        QCOMPARE(errors.count(), 0);
        QVERIFY(rig.cam.isHeartbeatSeen());

        // Waiting for the reboot answer: a bootloader reply or a file answer does not skip ahead.
        QVERIFY(startAndReachReboot(rig));
        rig.injectSerialReply(115200);
        rig.injectFileAnswer(0, 128, FileTransferHeader::CreateFile);
        QVERIFY(rig.sync());
        QCOMPARE(rig.cam.state(), quint8(ModuleFirmwareUpdater::StateRebootRequest));
        // The file answer has the number 0 that the create will use later. Had it been taken, the
        // step would already have moved on to writing, and the module would never be asked to
        // create the file.
        QCOMPARE(rig.cam.step(), quint8(ModuleFirmwareUpdater::StepCreate));
        rig.injectAck(0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.cam.state(), quint8(ModuleFirmwareUpdater::StateBootloaderCheck), kWait);
        // The bootloader confirms before its heartbeat, so nothing has been
        // requested yet: an answer with the pending number does not count.
        rig.injectSerialReply(115200);
        rig.injectFileAnswer(0, 128, FileTransferHeader::CreateFile);
        QVERIFY(rig.sync());
        // The right baud rate moves the state on even though no heartbeat has come, but the create
        // request is held back until one does. The early answer therefore finds no request in
        // flight and the step stays at create.
        QCOMPARE(rig.cam.state(), quint8(ModuleFirmwareUpdater::StateFileTransfer));
        QCOMPARE(rig.cam.step(), quint8(ModuleFirmwareUpdater::StepCreate));
        QVERIFY(rig.fileRequests().isEmpty());
        rig.injectHeartbeat();
        QVERIFY(rig.waitSent(0, fileRequest(FileTransferHeader::CreateFile, 0)) >= 0);
        QCOMPARE(rig.cam.step(), quint8(ModuleFirmwareUpdater::StepCreate));

        // A repeated reboot acknowledgement arriving late does not send the transfer back.
        rig.injectAck(0);
        QVERIFY(rig.sync());
        QCOMPARE(rig.cam.state(), quint8(ModuleFirmwareUpdater::StateFileTransfer));
        // An accepted reboot normally clears this flag. Here it must stay set, otherwise the
        // transfer would stop and wait for another heartbeat.
        QVERIFY(rig.cam.isHeartbeatSeen());
        // From this mark a new create request has to appear, which shows that the transfer is
        // still repeating its pending request.
        const int mark = rig.sent.size();
        QVERIFY(rig.waitSent(mark, fileRequest(FileTransferHeader::CreateFile, 0)) >= 0);
        QCOMPARE(errors.count(), 0);
    }

    void answerOneBehindIgnoredAndRepeated()
    {
        Rig rig;
        QVERIFY(rig.start(false));
        const QByteArray image = randomBytes(441, 11);
        QVERIFY(rig.cam.check_browse_file(fileUrl(writeFile(m_dir, QStringLiteral("late.bin"), image))));
        QSignalSpy percent(&rig.cam, &ModuleFirmwareUpdater::sig_binaryFw_percent);
        const int firstWrite = driveToFirstWrite(rig);
        QVERIFY(firstWrite >= 0);

        // The create answer arrives again, one behind the pending write.
        rig.injectFileAnswer(0, 128, FileTransferHeader::CreateFile);
        QVERIFY(rig.sync());
        QCOMPARE(rig.cam.step(), quint8(ModuleFirmwareUpdater::StepWrite));
        // Had the repeated create answer been taken for the write's, the number would now be 2 and
        // the first 220 bytes would be missing from the module's file.
        QCOMPARE(int(rig.cam.currentRequest().seq_number), 1);
        QTRY_VERIFY_WITH_TIMEOUT(rig.sentOf(mavlink::FileTransferProtocol::kId, firstWrite).size() >= 4, kWait);
        QCOMPARE(rig.cam.step(), quint8(ModuleFirmwareUpdater::StepWrite));
        const QList<Sent> writes = rig.sentOf(mavlink::FileTransferProtocol::kId, firstWrite);
        // Only payloads are compared, because each sending gets a new frame sequence number and so
        // a new checksum, even though the request inside is the same.
        const auto payloadOf = [](const Sent &s) {
            return QByteArray(reinterpret_cast<const char *>(s.msg.payload), s.msg.len);
        };
        for (const Sent &w : writes)
            QCOMPARE(payloadOf(w), payloadOf(writes.first())); // the very same request
        // Repeated on the tick, not in a burst (each gap may vary with the load).
        const qint64 span = writes.last().atMs - writes.first().atMs;
        // The average over all gaps: four writes spanning 150 ms give 150 / 3 = 50. The wait above
        // ensures at least four entries, so the divisor is never zero.
        const qint64 meanGap = span / (writes.size() - 1);
        QVERIFY2(meanGap >= 25 && meanGap <= 1000, qPrintable(QString::number(meanGap)));
        // Repeats are not progress: as long as no chunk has been acknowledged, each report must be
        // 0.
        for (const auto &args : percent)
            QCOMPARE(args.first().toInt(), 0);

        // The matching answer moves on to the next chunk at the next offset.
        const int mark = rig.sent.size();
        rig.injectFileAnswer(1, 128, FileTransferHeader::WriteFile);
        const int second = rig.waitSent(mark, fileRequest(FileTransferHeader::WriteFile, 2));
        QVERIFY(second >= 0);
        const auto h = FileTransferHeader::fromMessage(mavlink::FileTransferProtocol::unpack(rig.sent.at(second).msg));
        QCOMPARE(h.offset, 220u);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(h.data), h.size), image.mid(220, 220));
        // One of three chunks acknowledged: 1 * 100 / 3 is 33 in whole numbers.
        QTRY_VERIFY_WITH_TIMEOUT(!percent.isEmpty() && percent.last().first().toInt() == 33, kWait);
    }

    void negativeAnswerDuringWritesAborts()
    {
        Rig rig;
        QVERIFY(rig.start(false));
        const QString path = writeFile(m_dir, QStringLiteral("mid.bin"), randomBytes(441, 13));
        QVERIFY(rig.cam.check_browse_file(fileUrl(path)));
        QSignalSpy errors(&rig.cam, &ModuleFirmwareUpdater::sig_binaryFw_error);
        QSignalSpy success(&rig.cam, &ModuleFirmwareUpdater::sig_binaryFw_Success);
        QSignalSpy refused(&rig.cam, &ModuleFirmwareUpdater::sig_binaryFw_fileError);
        QVERIFY(driveToFirstWrite(rig) >= 0);

        // The running transfer keeps its file.
        const QString other = writeFile(m_dir, QStringLiteral("other.bin"), randomBytes(1000, 14));
        // Replacing the chunks now would mix two files on the module, so the choice is refused and
        // reported, and the three chunks of the running file stay; the other file would have had
        // five.
        QVERIFY(!rig.cam.check_browse_file(fileUrl(other)));
        QCOMPARE(refused.count(), 1);
        QCOMPARE(rig.cam.selectedFile().chunkCount(), 3);
        QCOMPARE(rig.cam.selectedFile().path(), path);

        // The number matches the pending write, so this refusal counts; a stray one would be
        // ignored.
        rig.injectFileAnswer(1, FileTransferHeader::Nak, FileTransferHeader::WriteFile);
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kWait);
        QCOMPARE(errors.first().first().toInt(), int(ModuleFirmwareUpdater::ErrorNegativeAnswer));
        QVERIFY(!rig.cam.isTransferRunning());
        QCOMPARE(rig.cam.state(), quint8(ModuleFirmwareUpdater::StateIdle));
        const int mark = rig.sent.size();
        QVERIFY(rig.settle());
        QVERIFY(rig.fileRequests(mark).isEmpty());
        QCOMPARE(success.count(), 0);
    }

    // Success needs the module's answer to the terminate request; a module
    // that stops answering anywhere ends the transfer with ErrorNoProgress.
    void endOfTransferNeedsAnAnswer_data()
    {
        QTest::addColumn<QString>("silentFrom"); // where the module stops answering, "" never
        QTest::newRow("answers the terminate request") << "";
        QTest::newRow("silent after the create") << "write";
        QTest::newRow("silent at the terminate") << "terminate";
    }

    void endOfTransferNeedsAnAnswer()
    {
        QFETCH(QString, silentFrom);
        Rig rig;
        QVERIFY(rig.start(false));
        // Set well below kWait, so the updater gives up before the test does and the error can be
        // observed.
        rig.cam.setNoProgressTimeout(1500);
        const QByteArray image = randomBytes(200, 21); // one chunk
        QVERIFY(rig.cam.check_browse_file(fileUrl(writeFile(m_dir, QStringLiteral("end.bin"), image))));
        QSignalSpy errors(&rig.cam, &ModuleFirmwareUpdater::sig_binaryFw_error);
        QSignalSpy success(&rig.cam, &ModuleFirmwareUpdater::sig_binaryFw_Success);
        const int firstWrite = driveToFirstWrite(rig);
        QVERIFY(firstWrite >= 0);
        // Nothing more is injected in this case. The updater goes on repeating write 1 until the
        // time without progress runs out.
        if (silentFrom == QLatin1String("write")) {
            QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kWait);
            QCOMPARE(errors.first().first().toInt(), int(ModuleFirmwareUpdater::ErrorNoProgress));
            QCOMPARE(success.count(), 0);
            QVERIFY(!rig.cam.isTransferRunning());
            QCOMPARE(rig.cam.state(), quint8(ModuleFirmwareUpdater::StateIdle));
            return;
        }
        rig.injectFileAnswer(1, 128, FileTransferHeader::WriteFile);
        // The terminate request is repeated while it stays unanswered, and
        // nothing is reported as done meanwhile.
        const int terminate = rig.waitSent(firstWrite, fileRequest(FileTransferHeader::TerminateSession, 2));
        QVERIFY(terminate >= 0);
        // Searching from one past the first terminate makes sure that a second sending is found.
        // With all data acknowledged, success must still wait for the answer.
        QVERIFY(rig.waitSent(terminate + 1, fileRequest(FileTransferHeader::TerminateSession, 2)) >= 0);
        QCOMPARE(success.count(), 0);
        QVERIFY(rig.cam.isTransferRunning());
        if (silentFrom == QLatin1String("terminate")) {
            QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kWait);
            QCOMPARE(errors.first().first().toInt(), int(ModuleFirmwareUpdater::ErrorNoProgress));
            QCOMPARE(success.count(), 0);
            QVERIFY(!rig.cam.isTransferRunning());
            return;
        }
        // Number 2 belongs to the terminate request, after create 0 and the single write 1; only
        // this answer ends the transfer as a success.
        rig.injectFileAnswer(2, 128, FileTransferHeader::TerminateSession);
        QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, kWait);
        QCOMPARE(errors.count(), 0);
        QVERIFY(!rig.cam.isTransferRunning());
        QCOMPARE(rig.cam.state(), quint8(ModuleFirmwareUpdater::StateIdle));
    }

    void otherComponentsChangeNothing_data()
    {
        QTest::addColumn<int>("compid");
        QTest::addColumn<int>("sysid");
        // The rows vary both ids. Two of them share the module's system id, so the updater must
        // look at the component as well, even when it is only one away from 154.
        QTest::newRow("gimbal controller") << 171 << 0x3A;
        QTest::newRow("autopilot of the module's system") << 1 << int(kModuleSystem);
        QTest::newRow("neighbouring component id") << 155 << int(kModuleSystem);
        QTest::newRow("another ground station") << 250 << 255;
    }
    void otherComponentsChangeNothing()
    {
        QFETCH(int, compid);
        QFETCH(int, sysid);
        const quint8 other = quint8(compid);
        Rig rig;
        QVERIFY(rig.start(false));
        QVERIFY(
            rig.cam.check_browse_file(fileUrl(writeFile(m_dir, QStringLiteral("others.bin"), randomBytes(441, 21)))));
        QSignalSpy presence(&rig.cam, &ModuleFirmwareUpdater::sig_binaryFw_CamState);
        QSignalSpy errors(&rig.cam, &ModuleFirmwareUpdater::sig_binaryFw_error);

        mavlink::Heartbeat hb;
        hb.type = 30;
        rig.inject(hb.packed(), other, quint8(sysid));
        QVERIFY(rig.sync());
        QVERIFY(!rig.cam.isHeartbeatSeen());
        // The foreign heartbeat produced no report. The one counted here comes from the
        // acknowledgement that sync sends under the module's own ids.
        QCOMPARE(presence.count(), 1); // the synchronising module frame only
        // A file is selected, so a foreign heartbeat mistaken for the module's would let this
        // start go ahead.
        rig.cam.binary_upgrade_start();
        QVERIFY(!rig.cam.isTransferRunning());

        // The real module, and in every state an answer from the other component first.
        rig.injectHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(rig.cam.isHeartbeatSeen(), kWait);
        QVERIFY(startAndReachReboot(rig));
        // The answers injected from here on use the row's component but the module's own system
        // id, so they differ from real ones in the component alone. The foreign heartbeats use
        // both ids of the row.
        rig.injectAck(0, other);
        QVERIFY(rig.sync());
        QCOMPARE(rig.cam.state(), quint8(ModuleFirmwareUpdater::StateRebootRequest));
        rig.injectAck(0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.cam.state(), quint8(ModuleFirmwareUpdater::StateBootloaderCheck), kWait);

        const int acked = rig.sent.size();
        // The updater is waiting for the restarted module at this point. If any heartbeat would
        // do, the check would go out before the bootloader is listening.
        rig.inject(hb.packed(), other, quint8(sysid));
        QVERIFY(rig.sync());
        QVERIFY(rig.settle());
        QVERIFY(rig.sentOf(mavlink::SerialControl::kId, acked).isEmpty());
        rig.injectHeartbeat();
        QVERIFY(rig.waitSent(acked, [](const mavlink_message_t &m) { return isId(m, 126); }) >= 0);
        rig.injectSerialReply(115200, other);
        QVERIFY(rig.sync());
        QCOMPARE(rig.cam.state(), quint8(ModuleFirmwareUpdater::StateBootloaderCheck));
        rig.injectSerialReply(115200);
        QVERIFY(rig.waitSent(0, fileRequest(FileTransferHeader::CreateFile, 0)) >= 0);

        // Both kinds of answer carry the pending number 0, so only the sender can rule them out:
        // the positive one must not advance the step, and the negative one must not abort.
        rig.injectFileAnswer(0, 128, FileTransferHeader::CreateFile, other);
        rig.injectFileAnswer(0, FileTransferHeader::Nak, FileTransferHeader::CreateFile, other);
        QVERIFY(rig.sync());
        QCOMPARE(rig.cam.step(), quint8(ModuleFirmwareUpdater::StepCreate));
        QVERIFY(rig.cam.isTransferRunning());
        QCOMPARE(errors.count(), 0);
        rig.injectFileAnswer(0, 128, FileTransferHeader::CreateFile);
        QVERIFY(rig.waitSent(0, fileRequest(FileTransferHeader::WriteFile, 1)) >= 0);
        // The learned address is still the module's after all the foreign traffic; otherwise later
        // requests would go to another device on the bus.
        QCOMPARE(rig.cam.moduleSystemId(), kModuleSystem);
        QCOMPARE(rig.cam.moduleComponent(), quint8(154));
    }
};

QTEST_MAIN(UpdateCameraTest)
#include "tst_modulefirmwareupdater.moc"
