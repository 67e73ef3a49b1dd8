/*
 * Plays a camera that is either running its application, running its bootloader or off air during
 * a restart. Incoming messages go through handleMessage(), and every answer leaves through send(),
 * which drops it while m_running is false. A firmware upload needs the reboot command first, then
 * create, writes and terminate in that order; terminate reports the file and restarts into the
 * application. The boot timer is what ends a restart and brings the new mode into force.
 */
#include "sim/CameraModule.h"

#include "sim/Payload.h"

namespace {
// File-transfer header inside the FILE_TRANSFER_PROTOCOL payload (after the
// three target bytes).
constexpr int kHeader = 3;
// Offsets count from the start of the whole payload, so kSize is 7 and data begins at byte 15.
constexpr int kSeq = kHeader + 0, kSession = kHeader + 2, kOpcode = kHeader + 3, kSize = kHeader + 4,
              kReqOpcode = kHeader + 5, kBurst = kHeader + 6, kOffset = kHeader + 8, kData = kHeader + 12;
constexpr quint8 kTerminate = 1, kCreate = 6, kWrite = 7, kAck = 128, kNak = 129;
constexpr quint32 kMaxFile = 16u * 1024 * 1024;
} // namespace

CameraModule::CameraModule(quint8 systemId, QObject *parent)
    : QObject(parent)
    , m_systemId(systemId)
{
    m_heartbeat.setInterval(1000);
    connect(&m_heartbeat, &QTimer::timeout, this, &CameraModule::sendHeartbeat);
    m_bootTimer.setSingleShot(true);
    connect(&m_bootTimer, &QTimer::timeout, this, [this] {
        m_running = true;
        // The mode changes only here, so inBootloader() still tells the old one while the restart
        // is under way.
        m_inBootloader = m_bootTarget;
        m_heartbeat.start();
        emit event(m_inBootloader ? QStringLiteral("camera in bootloader") : QStringLiteral("camera started"));
        sendHeartbeat();
    });
}

void CameraModule::start()
{
    m_running = true;
    m_inBootloader = false;
    m_heartbeat.start();
    // Sent directly because the timer's first tick comes only after a full interval.
    sendHeartbeat();
}

void CameraModule::stop()
{
    m_running = false;
    m_heartbeat.stop();
    // Cancels a restart in progress as well; otherwise the timer would set m_running again after
    // the stop.
    m_bootTimer.stop();
}

void CameraModule::reboot()
{
    restart(false);
}

void CameraModule::restart(bool intoBootloader)
{
    m_running = false;
    m_heartbeat.stop();
    m_bootTarget = intoBootloader;
    // Starting a running timer begins the wait again, so with two overlapping calls the later one
    // decides the target.
    m_bootTimer.start(m_rebootMs);
}

void CameraModule::send(quint32 id, const QByteArray &payload)
{
    if (!m_running)
        return;
    SimMessage m;
    m.systemId = m_systemId;
    m.componentId = ComponentId;
    m.messageId = id;
    m.payload = payload;
    emit messageReady(m);
}

void CameraModule::sendHeartbeat()
{
    Payload p(9);
    p.setU8(4, 30); // camera
    p.setU8(5, 8);
    p.setU8(6, m_inBootloader ? 0 : 1);
    p.setU8(7, 4);
    p.setU8(8, 3);
    send(0, p.bytes());
}

// Session and offset are echoed too, so the client can match the answer to its request.
// Acknowledgement and refusal differ only in the opcode byte.
void CameraModule::answerFile(const QByteArray &request, quint8 opcode, quint8 requestOpcode)
{
    const Payload in(request);
    Payload p(254);
    // Answers go back to the sender with the request's sequence number.
    p.setU8(1, 0);
    p.setU8(2, 0);
    p.setU16(kSeq, in.u16(kSeq));
    p.setU8(kSession, in.u8(kSession));
    p.setU8(kOpcode, opcode);
    p.setU8(kSize, 0);
    p.setU8(kReqOpcode, requestOpcode);
    p.setU8(kBurst, 0);
    p.setU32(kOffset, in.u32(kOffset));
    send(110, p.bytes());
}

void CameraModule::handleMessage(const SimMessage &m)
{
    if (!m_running)
        return;
    const Payload p(m.payload);
    switch (m.messageId) {
    case 76: {
        // A target of 0 addresses everyone. On system 5, targets 5/154, 5/0 and 0/0 pass, while
        // 5/1 is ignored without an answer.
        const quint8 ts = p.u8(30), tc = p.u8(31);
        if ((ts != 0 && ts != m_systemId) || (tc != 0 && tc != ComponentId))
            return;
        const quint16 command = p.u16(28);
        Payload ack(10);
        ack.setU16(0, command);
        const bool reboot = command == 246 && int(p.f32(0)) == 3 && int(p.f32(4)) == ComponentId;
        ack.setU8(2, reboot ? 0 : 3);
        ack.setU8(8, m.systemId);
        ack.setU8(9, m.componentId);
        // Must go out before restart(), which clears m_running and would make send() drop it.
        send(77, ack.bytes());
        if (reboot) {
            emit event(QStringLiteral("camera reboot into bootloader"));
            restart(true);
        }
        return;
    }
    case 126: {
        if (p.u8(6) != 100 || !(p.u8(7) & 2))
            return;
        Payload reply(79);
        // The first four bytes tell the two modes apart: 115200 in the bootloader, 0 in the
        // application.
        reply.setU32(0, m_inBootloader ? 115200u : 0u);
        reply.setU16(4, p.u16(4));
        reply.setU8(6, p.u8(6));
        reply.setU8(7, 1); // reply
        send(126, reply.bytes());
        return;
    }
    case 110: {
        const quint8 ts = p.u8(1), tc = p.u8(2);
        if ((ts != 0 && ts != m_systemId) || (tc != 0 && tc != ComponentId))
            return;
        const quint8 opcode = p.u8(kOpcode);
        // Outside the bootloader each file request addressed here is refused, so an upload cannot
        // start before the reboot has finished.
        if (!m_inBootloader || m_refuse) {
            answerFile(m.payload, kNak, opcode);
            return;
        }
        if (opcode == kCreate) {
            const quint32 size = p.u32(kData);
            if (size > kMaxFile) {
                answerFile(m.payload, kNak, opcode);
                return;
            }
            // Repeating a create of the same size in an open session keeps the bytes already
            // written, so a client may resend it after a lost answer. A new size or a closed
            // session starts again from zeros.
            if (!m_sessionOpen || size != m_announced) {
                m_file = QByteArray(int(size), '\0');
                m_written = QBitArray(int(size));
                m_announced = size;
                m_complete = false;
                emit event(QStringLiteral("camera file of %1 bytes opened").arg(size));
            }
            m_sessionOpen = true;
            answerFile(m.payload, kAck, opcode);
        } else if (opcode == kWrite) {
            const quint32 offset = p.u32(kOffset);
            const int size = qMin<int>(p.u8(kSize), 220);
            // The sum is taken in 64 bits: offset 0xFFFFFFF0 plus 32 would wrap to 16 in 32 bits
            // and pass the check.
            if (!m_sessionOpen || quint64(offset) + quint64(size) > m_announced) {
                answerFile(m.payload, kNak, opcode);
                return;
            }
            m_file.replace(int(offset), size, p.raw(kData, size));
            // One bit per byte, end excluded: 220 bytes at offset 440 mark 440 to 659. Resent
            // blocks set the same bits and are not counted twice.
            m_written.fill(true, int(offset), int(offset) + size);
            answerFile(m.payload, kAck, opcode);
        } else if (opcode == kTerminate) {
            // Acknowledged even without an open session, but then nothing is reported or
            // restarted.
            answerFile(m.payload, kAck, opcode);
            if (m_sessionOpen) {
                m_sessionOpen = false;
                m_complete = m_written.count(true) == m_written.size();
                emit event(QStringLiteral("camera file closed (%1 of %2 bytes written)")
                               .arg(m_written.count(true))
                               .arg(m_file.size()));
                emit fileReceived(m_file, m_complete);
                restart(false); // start the new firmware
            }
        } else {
            answerFile(m.payload, kNak, opcode);
        }
        return;
    }
    default:
        return;
    }
}
