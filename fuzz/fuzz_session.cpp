// Feeds the session gimbal frames with arbitrary payloads (heartbeats,
// parameter values, module information, mount status) and arbitrary profile
// hand-over lists. Whatever arrives, the parameter count stays within the
// table.
#include "mavlink/MavlinkChannel.h"
#include "mavlink/MavlinkFrame.h"
#include "session/ParameterTable.h"
#include "session/GimbalSession.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
GimbalSession *g_session = nullptr;
MavlinkChannel *g_gimbal = nullptr;

const uint32_t kIds[] = {0, 7, 22, 158};
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    g_session = new GimbalSession;
    g_gimbal = new MavlinkChannel;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    size_t pos = 0;
    while (pos + 2 <= size) {
        const uint8_t op = data[pos];
        const size_t wanted = data[pos + 1];
        pos += 2;
        const size_t length = std::min<size_t>(wanted, size - pos);
        const uint8_t *chunk = data + pos;
        pos += length;
        if (op & 0x80) {
            // A profile hand-over: alternate texts and numbers from the bytes.
            QVariantList list;
            for (size_t i = 0; i < length; ++i)
                list.append(i % 2 ? QVariant(int8_t(chunk[i])) : QVariant(ParameterTable::nameAt(chunk[i])));
            g_session->processLoadDataToBoard(list);
            g_session->send_loadProfileData_toBoard();
            continue;
        }
        mavlink_message_t msg;
        msg.msgid = kIds[op & 3];
        msg.len = uint8_t(std::min<size_t>(length, MAVLINK_MAX_PAYLOAD_LEN));
        std::memcpy(msg.payload, chunk, msg.len);
        g_gimbal->setSendVersion1(op & 4);
        g_gimbal->finalize(msg, (op & 8) ? 12 : 10, 154);
        g_session->processProtocolMessageReceived(MavlinkFrame::toBytes(msg));
        if (op & 16)
            g_session->requestTimeoutHandle();
        if (op & 32)
            g_session->writeParamsTimerHandle();
        // No event loop runs here: drain the send queue by hand.
        for (int i = 0; i < 8; ++i)
            g_session->handleSendMessageQueue();
    }
    if (g_session->paramCount() < 0 || g_session->paramCount() > ParameterTable::kCount)
        std::abort();
    return 0;
}
