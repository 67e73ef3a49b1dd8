/*
 * Uploads a firmware binary to a camera module over MAVLink. One timer ticks
 * processSendFileBinary(), which repeats the request of the current state, while another sends the
 * updater's own heartbeats. Received bytes enter at receiveBinaryHandle(), and its handlers move
 * transferState and transferStep on when the awaited answer arrives: reboot, bootloader check,
 * then creating, writing and terminating the file. heartbeatSeen holds requests back until the
 * module has been heard, and a third timer aborts a transfer that stops progressing.
 */
#include "firmware/updateCamera.h"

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

// Extension test of file names: the text after the last ".", case-sensitive.
QString extensionOf(const QString &path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1);
}
} // namespace

updateCamera::updateCamera(QObject *parent)
    : QObject(parent)
{
    // Registering the type by name lets a signal that carries it cross threads, where Qt has to
    // copy its arguments into an event.
    qRegisterMetaType<mavlink_message_t>("mavlink_message_t");
    heartbeatTimer.setInterval(kHeartbeatIntervalMs);
    connect(&heartbeatTimer, &QTimer::timeout, this, &updateCamera::sendConnectionHeartbeatCamera);
    connect(&transferTimer, &QTimer::timeout, this, &updateCamera::processSendFileBinary);
    // advanced() starts this timer anew on each progress, so it fires once a full m_noProgressMs
    // has gone by without any.
    noProgressTimer.setSingleShot(true);
    connect(&noProgressTimer, &QTimer::timeout, this, [this] {
        if (transferTimer.isActive())
            abortTransfer(ErrorNoProgress);
    });
}

// Gives true only when a ".bin" file was loaded. A running transfer keeps its image; otherwise the
// former image is dropped first, so a wrong extension leaves nothing selected.
bool updateCamera::check_browse_file(QString _browseFile)
{
    const QString path = fileUrlToLocalPath(_browseFile);
    const bool isBinary = extensionOf(path) == QLatin1String("bin");
    if (transferTimer.isActive()) {
        // The running transfer reads its chunks until it ends; a new file now
        // would mix two images under one announced size.
        if (isBinary)
            emit sig_binaryFw_fileError(QStringLiteral("A camera upgrade is running; %1 was not selected.").arg(path));
        return false;
    }
    binaryFile.clear();
    if (!isBinary)
        return false;
    if (!binaryFile.load(path)) {
        emit sig_binaryFw_fileError(binaryFile.errorString());
        return false;
    }
    return true;
}

void updateCamera::binary_upgrade_start()
{
    if (!heartbeatSeen || transferTimer.isActive())
        return;
    if (binaryFile.isEmpty()) {
        emit sig_binaryFw_error(ErrorNoFile);
        return;
    }
    // The state is not touched here: from StateIdle the first tick leads to StateStart and the
    // second to StateRebootRequest, so the earliest reboot request leaves on the third tick.
    transferTimer.start(m_transferIntervalMs);
    // The module hears from the updater only while it sends it something.
    sendConnectionHeartbeatCamera();
    heartbeatTimer.start();
    advanced();
}

void updateCamera::advanced()
{
    noProgressTimer.start(m_noProgressMs);
}

void updateCamera::getState_heartbeat()
{
    emit sig_binaryFw_CamState(true);
}

void updateCamera::queue(mavlink_message_t msg)
{
    channel.finalize(msg, kOwnSystemId, kOwnComponentId, false);
    emit binaryFW_write_to_queue(msg);
}

void updateCamera::sendConnectionHeartbeatCamera()
{
    mavlink::Heartbeat hb;
    hb.type = 18;     // onboard controller
    hb.autopilot = 8; // invalid: not an autopilot
    hb.base_mode = 0;
    hb.custom_mode = 0;
    hb.system_status = 4; // active
    hb.mavlink_version = 3;
    mavlink_message_t msg = hb.packed();
    // Bypasses queue(), which passes a fixed false where the heartbeat passes m_heartbeatVersion1.
    channel.finalize(msg, kOwnSystemId, kOwnComponentId, m_heartbeatVersion1);
    emit binaryFW_write_to_queue(msg);
}

void updateCamera::sendRebootRequest()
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

// Carries no data bytes (count 0). handleModuleMessage() recognises the answer by the same baud
// rate coming back, which opens the file transfer.
void updateCamera::sendSerialControl()
{
    serialControlRequest = mavlink::SerialControl();
    serialControlRequest.baudrate = kRequestedBaudRate;
    serialControlRequest.timeout = kSerialTimeoutMs;
    serialControlRequest.device = kSerialDevice;
    serialControlRequest.flags = kSerialFlagRespond;
    serialControlRequest.count = 0;
    serialControlRequest.target_system = targetSystem;
    serialControlRequest.target_component = targetComponent;
    queue(serialControlRequest.packed());
}

// Leaves the sequence number alone, so a repeat goes out under the same number and one answer
// settles all its copies. requestSent marks that an answer is awaited.
void updateCamera::sendFileTransferRequest()
{
    mavlink::FileTransferProtocol ftp;
    ftp.target_network = 0;
    ftp.target_system = targetSystem;
    ftp.target_component = targetComponent;
    request.writeTo(ftp);
    queue(ftp.packed());
    requestSent = true;
}

void updateCamera::resetRequest()
{
    request = mavlink::FileTransferHeader();
    response = mavlink::FileTransferHeader();
    requestSent = false;
}

// Runs once per transfer tick. From StateRebootRequest on it is the answers that change
// transferState, so a lost request or answer is made good by the repeat on a later tick.
void updateCamera::processSendFileBinary()
{
    switch (transferState) {
    case StateIdle:
        transferState = StateStart;
        transferStep = StepCreate;
        return;
    case StateStart:
        transferState = StateRebootRequest;
        resetRequest();
        // Forgetting the old heartbeat makes the reboot request wait for a fresh one, which also
        // renews the target system and component.
        heartbeatSeen = false;
        fileOffset = 0;
        chunkIndex = 0;
        return;
    case StateRebootRequest:
        if (heartbeatSeen)
            sendRebootRequest();
        return;
    case StateBootloaderCheck:
        if (heartbeatSeen)
            sendSerialControl();
        return;
    case StateFileTransfer:
        break;
    default:
        return;
    }
    if (!heartbeatSeen)
        return;

    const QList<BinaryChunk> &chunks = binaryFile.chunks();
    switch (transferStep) {
    case StepCreate: {
        const quint32 size = binaryFile.fileSize();
        request.session = 0;
        request.opcode = mavlink::FileTransferHeader::CreateFile;
        request.size = kCreateSizeBytes;
        request.burst_complete = 0;
        request.offset = 0;
        std::memset(request.data, 0, sizeof(request.data));
        // Least significant byte first: 70000 bytes, 0x00011170, go out as 0x70, 0x11, 0x01, 0x00,
        // followed by the zeros that memset left.
        request.data[0] = uint8_t(size);
        request.data[1] = uint8_t(size >> 8);
        request.data[2] = uint8_t(size >> 16);
        request.data[3] = uint8_t(size >> 24);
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
        // The same chunk is rebuilt on each tick until its answer advances chunkIndex and
        // fileOffset. Its length must fit request.data, since the copy below takes it as given.
        const BinaryChunk &chunk = chunks.at(int(chunkIndex));
        request.opcode = mavlink::FileTransferHeader::WriteFile;
        request.offset = fileOffset;
        request.size = chunk.length;
        // Clears what a longer chunk left behind, so a short last chunk is followed by zeros.
        std::memset(request.data, 0, sizeof(request.data));
        std::memcpy(request.data, chunk.bytes.constData(), chunk.length);
        sendFileTransferRequest();
        // Progress follows the number of the last answer, not the requests sent: answer 50 with
        // 200 chunks gives 25. The bounds check above has ruled out an empty list, so the divisor
        // is not zero.
        const int percent = int(response.seq_number) * 100 / chunks.size();
        emit sig_binaryFw_percent(qBound(0, percent, 100));
        return;
    }
    case StepTerminate:
        // Repeated like every request until the module answers it.
        request.opcode = mavlink::FileTransferHeader::TerminateSession;
        request.size = 0;
        sendFileTransferRequest();
        return;
    default:
        return;
    }
}

void updateCamera::receiveBinaryHandle(QByteArray data)
{
    channel.parse(reinterpret_cast<const uint8_t *>(data.constData()), std::size_t(data.size()),
                  [this](const mavlink_message_t &msg) {
                      if (msg.compid == moduleComponentId)
                          handleModuleMessage(msg);
                  });
}

void updateCamera::handleModuleMessage(const mavlink_message_t &msg)
{
    // Reports the state from before this message: the first heartbeat still gives false, the
    // message after it true.
    emit sig_binaryFw_CamState(heartbeatSeen);
    switch (msg.msgid) {
    case mavlink::Heartbeat::kId:
        lastHeartbeat = mavlink::Heartbeat::unpack(msg);
        targetSystem = msg.sysid;
        targetComponent = msg.compid;
        // Counts as progress only on the change from unseen to seen. Regular heartbeats do not
        // restart the timer, so a module that is alive but gives no answers still ends in
        // ErrorNoProgress.
        if (!heartbeatSeen && transferTimer.isActive())
            advanced(); // the module is back, e.g. from its reboot
        heartbeatSeen = true;
        return;
    case mavlink::CommandAck::kId:
        lastCommandAck = mavlink::CommandAck::unpack(msg);
        // Only the answer to the reboot request moves on; a late or repeated
        // acknowledgement in a later state would restart the bootloader check.
        if (lastCommandAck.result == 0 && transferState == StateRebootRequest) {
            transferState = StateBootloaderCheck;
            heartbeatSeen = false; // the bootloader announces itself with a new heartbeat
            advanced();
        }
        return;
    case mavlink::SerialControl::kId:
        lastSerialControl = mavlink::SerialControl::unpack(msg);
        if (lastSerialControl.baudrate == kRequestedBaudRate && transferState == StateBootloaderCheck) {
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

void updateCamera::handleFileTransferAnswer(const mavlink_message_t &msg)
{
    // Answers count only while this transfer has file-transfer requests out.
    if (transferState != StateFileTransfer || !transferTimer.isActive())
        return;
    response = mavlink::FileTransferHeader::fromMessage(mavlink::FileTransferProtocol::unpack(msg));
    // An answer carrying the number of a request not sent yet would skip a chunk.
    if (requestSent && response.seq_number == request.seq_number
        && response.opcode != mavlink::FileTransferHeader::Nak) {
        // Stays false until the next tick sends again, so a second copy of this answer, caused by
        // a repeated request, cannot advance the transfer twice.
        requestSent = false;
        advanced();
        if (transferStep == StepTerminate) {
            finishTransfer();
            return;
        }
        if (transferStep == StepCreate) {
            transferStep = StepWrite;
            ++request.seq_number;
        } else if (transferStep == StepWrite) {
            ++request.seq_number;
            // request still holds the chunk just acknowledged, so its size is the step: chunks of
            // 200, 200 and 50 bytes move the offset to 200, 400 and 450.
            fileOffset += request.size;
            ++chunkIndex;
            if (chunkIndex >= quint32(binaryFile.chunkCount())) {
                chunkIndex = 0;
                transferStep = StepTerminate;
            }
        }
    }
    // A negative answer ends the transfer whatever sequence number it carries.
    if (response.opcode == mavlink::FileTransferHeader::Nak)
        abortTransfer(ErrorNegativeAnswer);
}

// Restores the idle state that the next binary_upgrade_start() counts on. The loaded file and
// heartbeatSeen are kept, so the same image can be sent again without a new selection.
void updateCamera::finishTransfer()
{
    transferTimer.stop();
    heartbeatTimer.stop();
    noProgressTimer.stop();
    chunkIndex = 0;
    fileOffset = 0;
    transferState = StateIdle;
    transferStep = StepCreate;
    resetRequest();
    // Last, so that a receiver may start the next transfer at once.
    emit sig_binaryFw_Success();
}

void updateCamera::abortTransfer(int error)
{
    transferTimer.stop();
    heartbeatTimer.stop();
    noProgressTimer.stop();
    transferState = StateIdle;
    transferStep = StepCreate;
    chunkIndex = 0;
    fileOffset = 0;
    resetRequest();
    emit sig_binaryFw_error(error);
}
