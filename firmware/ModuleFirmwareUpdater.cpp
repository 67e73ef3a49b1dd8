/*
 * Drives a firmware upload to the module as a state machine with two sides. Each tick of
 * m_transferTimer runs processSendFileBinary, which sends the request of the current state or
 * step, while receiveBinaryHandle feeds incoming bytes to the handlers that move the state on when
 * a fitting answer arrives. m_request holds the pending file-transfer request, and its sequence
 * number ties an answer to it. A file must be loaded with check_browse_file and a heartbeat seen
 * before binary_upgrade_start begins a transfer; finishTransfer and abortTransfer return the
 * machine to idle.
 */
#include "firmware/ModuleFirmwareUpdater.h"

#include "core/FileUrl.h"

#include <QtGlobal>
#include <cstring>

namespace {
constexpr uint16_t kCommandRebootShutdown = 246;
constexpr float kRebootIntoBootloader = 3.0f;
constexpr uint16_t kSerialTimeoutMs = 1000;
constexpr uint8_t kSerialDevice = 100;
constexpr uint8_t kSerialFlagRespond = 2;
constexpr uint8_t kCreateSizeBytes = 7; // 32-bit file size and three zero bytes
} // namespace

ModuleFirmwareUpdater::ModuleFirmwareUpdater(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<mavlink_message_t>("mavlink_message_t");
    m_heartbeatTimer.setInterval(kHeartbeatIntervalMs);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &ModuleFirmwareUpdater::sendConnectionHeartbeatCamera);
    connect(&m_transferTimer, &QTimer::timeout, this, &ModuleFirmwareUpdater::processSendFileBinary);
    m_noProgressTimer.setSingleShot(true);
    connect(&m_noProgressTimer, &QTimer::timeout, this, [this] {
        if (m_transferTimer.isActive())
            abortTransfer(ErrorNoProgress);
    });
}

bool ModuleFirmwareUpdater::check_browse_file(QString _browseFile)
{
    const QString path = fileUrlToLocalPath(_browseFile);
    const bool isBinary = fileExtension(path) == QLatin1String("bin");
    if (m_transferTimer.isActive()) {
        // The running transfer reads its chunks until it ends; a new file now
        // would mix two images under one announced size.
        if (isBinary)
            emit sig_binaryFw_fileError(QStringLiteral("A camera upgrade is running; %1 was not selected.").arg(path));
        return false;
    }
    // The earlier selection goes first, so a refused choice leaves no file and a later start
    // reports ErrorNoFile instead of sending the old image. A file without the bin extension is
    // refused without a signal.
    m_binaryFile.clear();
    if (!isBinary)
        return false;
    if (!m_binaryFile.load(path)) {
        emit sig_binaryFw_fileError(m_binaryFile.errorString());
        return false;
    }
    return true;
}

void ModuleFirmwareUpdater::binary_upgrade_start()
{
    if (!m_heartbeatSeen || m_transferTimer.isActive())
        return;
    if (m_binaryFile.isEmpty()) {
        emit sig_binaryFw_error(ErrorNoFile);
        return;
    }
    // With the state idle, the first tick goes to StateStart and the second to StateRebootRequest,
    // so a request can go out from the third on.
    m_transferTimer.start(m_transferIntervalMs);
    // The module hears from the updater only while it sends it something.
    sendConnectionHeartbeatCamera();
    m_heartbeatTimer.start();
    advanced();
}

void ModuleFirmwareUpdater::advanced()
{
    m_noProgressTimer.start(m_noProgressMs);
}

void ModuleFirmwareUpdater::getState_heartbeat()
{
    emit sig_binaryFw_CamState(true);
}

void ModuleFirmwareUpdater::queue(mavlink_message_t msg)
{
    // msg is the method's own copy, so finalizing it leaves the caller's message alone. The false
    // selects version 2 framing, unlike the heartbeat, which passes m_heartbeatVersion1.
    m_channel.finalize(msg, kOwnSystemId, kOwnComponentId, false);
    emit binaryFW_write_to_queue(msg);
}

void ModuleFirmwareUpdater::sendConnectionHeartbeatCamera()
{
    mavlink::Heartbeat hb;
    hb.type = 18;     // onboard controller
    hb.autopilot = 8; // invalid: not an autopilot
    hb.base_mode = 0;
    hb.custom_mode = 0;
    hb.system_status = 4; // active
    hb.mavlink_version = 3;
    mavlink_message_t msg = hb.packed();
    m_channel.finalize(msg, kOwnSystemId, kOwnComponentId, m_heartbeatVersion1);
    emit binaryFW_write_to_queue(msg);
}

void ModuleFirmwareUpdater::sendRebootRequest()
{
    mavlink::CommandLong cmd;
    cmd.command = kCommandRebootShutdown;
    cmd.param1 = kRebootIntoBootloader;
    cmd.param2 = float(moduleComponentId);
    cmd.target_system = targetSystem;
    cmd.target_component = targetComponent;
    cmd.confirmation = 0;
    queue(cmd.packed());
}

void ModuleFirmwareUpdater::sendSerialControl()
{
    m_serialControlRequest = mavlink::SerialControl();
    m_serialControlRequest.baudrate = kRequestedBaudRate;
    m_serialControlRequest.timeout = kSerialTimeoutMs;
    m_serialControlRequest.device = kSerialDevice;
    m_serialControlRequest.flags = kSerialFlagRespond;
    // No serial data is sent: the request only asks for an answer, and handleModuleMessage looks
    // for the baud rate in it.
    m_serialControlRequest.count = 0;
    m_serialControlRequest.target_system = targetSystem;
    m_serialControlRequest.target_component = targetComponent;
    queue(m_serialControlRequest.packed());
}

void ModuleFirmwareUpdater::sendFileTransferRequest()
{
    mavlink::FileTransferProtocol ftp;
    ftp.target_network = 0;
    ftp.target_system = targetSystem;
    ftp.target_component = targetComponent;
    // m_request is sent as it stands, so a repeat carries the same sequence number and an answer
    // to any copy of it counts.
    m_request.writeTo(ftp);
    queue(ftp.packed());
    m_requestSent = true;
}

void ModuleFirmwareUpdater::resetRequest()
{
    m_request = mavlink::FileTransferHeader();
    m_response = mavlink::FileTransferHeader();
    m_requestSent = false;
}

// Sends at most one request per tick and never waits. Apart from the two start-up states and the
// bounds guard below, it does not advance the transfer; that is left to the answers.
void ModuleFirmwareUpdater::processSendFileBinary()
{
    switch (transferState) {
    case StateIdle:
        transferState = StateStart;
        transferStep = StepCreate;
        return;
    case StateStart:
        transferState = StateRebootRequest;
        resetRequest();
        // A heartbeat from before the start no longer counts: the reboot request waits for a new
        // one.
        m_heartbeatSeen = false;
        fileOffset = 0;
        chunkIndex = 0;
        return;
    case StateRebootRequest:
        if (m_heartbeatSeen)
            sendRebootRequest();
        return;
    case StateBootloaderCheck:
        if (m_heartbeatSeen)
            sendSerialControl();
        return;
    case StateFileTransfer:
        break;
    default:
        return;
    }
    if (!m_heartbeatSeen)
        return;

    const QList<BinaryChunk> &chunks = m_binaryFile.chunks();
    switch (transferStep) {
    case StepCreate: {
        const quint32 size = m_binaryFile.fileSize();
        m_request.session = 0;
        m_request.opcode = mavlink::FileTransferHeader::CreateFile;
        m_request.size = kCreateSizeBytes;
        m_request.burst_complete = 0;
        m_request.offset = 0;
        std::memset(m_request.data, 0, sizeof(m_request.data));
        // The file size goes low byte first: 100000 bytes, or 0x000186A0, become A0 86 01 00. The
        // other three of the seven bytes stay zero from the memset.
        m_request.data[0] = uint8_t(size);
        m_request.data[1] = uint8_t(size >> 8);
        m_request.data[2] = uint8_t(size >> 16);
        m_request.data[3] = uint8_t(size >> 24);
        sendFileTransferRequest();
        return;
    }
    case StepWrite: {
        // The answers move to the terminate step once every chunk is written;
        // this only guards the list bounds.
        if (chunkIndex >= quint32(chunks.size())) {
            chunkIndex = 0;
            transferStep = StepTerminate;
            return;
        }
        const BinaryChunk &chunk = chunks.at(int(chunkIndex));
        m_request.opcode = mavlink::FileTransferHeader::WriteFile;
        // An offset in bytes, not chunks: with 220-byte chunks the fourth write starts at 660.
        m_request.offset = fileOffset;
        m_request.size = chunk.length;
        std::memset(m_request.data, 0, sizeof(m_request.data));
        std::memcpy(m_request.data, chunk.bytes.constData(), chunk.length);
        sendFileTransferRequest();
        // Progress follows the last number the module answered: 25 with 50 chunks gives 50. The
        // list cannot be empty here, since the bounds check above would have returned, so the
        // divisor is not 0.
        const int percent = int(m_response.seq_number) * 100 / chunks.size();
        emit sig_binaryFw_percent(qBound(0, percent, 100));
        return;
    }
    case StepTerminate:
        // Repeated like every request until the module answers it.
        m_request.opcode = mavlink::FileTransferHeader::TerminateSession;
        m_request.size = 0;
        sendFileTransferRequest();
        return;
    default:
        return;
    }
}

void ModuleFirmwareUpdater::receiveBinaryHandle(QByteArray data)
{
    m_channel.parse(reinterpret_cast<const uint8_t *>(data.constData()), std::size_t(data.size()),
                    [this](const mavlink_message_t &msg) {
                        // Only the module's own messages count, so an acknowledgement from another
                        // component cannot move the transfer.
                        if (msg.compid == moduleComponentId)
                            handleModuleMessage(msg);
                    });
}

void ModuleFirmwareUpdater::handleModuleMessage(const mavlink_message_t &msg)
{
    emit sig_binaryFw_CamState(m_heartbeatSeen);
    switch (msg.msgid) {
    case mavlink::Heartbeat::kId:
        m_lastHeartbeat = mavlink::Heartbeat::unpack(msg);
        targetSystem = msg.sysid;
        targetComponent = msg.compid;
        // Only the change from unheard to heard restarts the watch. A module that keeps sending
        // heartbeats but answers no request still runs into ErrorNoProgress.
        if (!m_heartbeatSeen && m_transferTimer.isActive())
            advanced(); // the module is back, e.g. from its reboot
        m_heartbeatSeen = true;
        return;
    case mavlink::CommandAck::kId:
        m_lastCommandAck = mavlink::CommandAck::unpack(msg);
        // Only the answer to the reboot request moves on; a late or repeated
        // acknowledgement in a later state would restart the bootloader check.
        if (m_lastCommandAck.result == 0 && transferState == StateRebootRequest) {
            transferState = StateBootloaderCheck;
            m_heartbeatSeen = false; // the bootloader announces itself with a new heartbeat
            advanced();
        }
        return;
    case mavlink::SerialControl::kId:
        m_lastSerialControl = mavlink::SerialControl::unpack(msg);
        if (m_lastSerialControl.baudrate == kRequestedBaudRate && transferState == StateBootloaderCheck) {
            transferState = StateFileTransfer;
            advanced();
        }
        return;
    case mavlink::FileTransferProtocol::kId:
        handleFileTransferAnswer(msg);
        return;
    default:
        return;
    }
}

void ModuleFirmwareUpdater::handleFileTransferAnswer(const mavlink_message_t &msg)
{
    // Answers count only while this transfer has file-transfer requests out.
    if (transferState != StateFileTransfer || !m_transferTimer.isActive())
        return;
    m_response = mavlink::FileTransferHeader::fromMessage(mavlink::FileTransferProtocol::unpack(msg));
    // An answer carrying the number of a request not sent yet would skip a chunk.
    if (m_requestSent && m_response.seq_number == m_request.seq_number
        && m_response.opcode != mavlink::FileTransferHeader::Nak) {
        // With the flag cleared, a second copy of this answer is ignored until the next request is
        // out, and that one has another number.
        m_requestSent = false;
        advanced();
        if (transferStep == StepTerminate) {
            // Leaves at once: a receiver of the success signal may already have started a new
            // transfer, whose fields must not be touched.
            finishTransfer();
            return;
        }
        if (transferStep == StepCreate) {
            transferStep = StepWrite;
            ++m_request.seq_number;
        } else if (transferStep == StepWrite) {
            ++m_request.seq_number;
            // Size and index move together. A file of 500 bytes has chunks of 220, 220 and 60, so
            // the offsets are 0, 220 and 440; the index then reaches 3 and the step turns to
            // terminate.
            fileOffset += m_request.size;
            ++chunkIndex;
            if (chunkIndex >= quint32(m_binaryFile.chunkCount())) {
                chunkIndex = 0;
                transferStep = StepTerminate;
            }
        }
    }
    if (m_response.opcode == mavlink::FileTransferHeader::Nak)
        abortTransfer(ErrorNegativeAnswer);
}

void ModuleFirmwareUpdater::finishTransfer()
{
    m_transferTimer.stop();
    m_heartbeatTimer.stop();
    m_noProgressTimer.stop();
    chunkIndex = 0;
    fileOffset = 0;
    transferState = StateIdle;
    transferStep = StepCreate;
    resetRequest();
    // Last, so that a receiver may start the next transfer at once.
    emit sig_binaryFw_Success();
}

void ModuleFirmwareUpdater::abortTransfer(int error)
{
    // The selected file and m_heartbeatSeen stay as they are, so a retry needs no new choice of
    // file. The signal comes last, when the state is idle again and a receiver may start anew.
    m_transferTimer.stop();
    m_heartbeatTimer.stop();
    m_noProgressTimer.stop();
    transferState = StateIdle;
    transferStep = StepCreate;
    chunkIndex = 0;
    fileOffset = 0;
    resetRequest();
    emit sig_binaryFw_error(error);
}
