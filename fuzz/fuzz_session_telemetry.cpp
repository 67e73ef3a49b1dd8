// Arbitrary payloads under the ids the telemetry and command code decodes,
// framed correctly so they reach the handlers, plus arbitrary module images
// and module requests. Nothing may crash or read outside the image, and the
// module progress stays within 0 to 100.

#include "mavlink/MavlinkChannel.h"
#include "mavlink/MavlinkFrame.h"
#include "session/GimbalSession.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const uint32_t kIds[] = {1, 24, 27, 30, 65, 77, 119, 152, 155, 156, 158, 254};

GimbalSession &session()
{
    static GimbalSession s;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

// Byte 0 picks the id, byte 1 holds flags (bit 0 version-1 framing, bit 1 load
// the payload as the module image first, bit 2 sender system 12), bytes 2 to
// 5 a module request offset; the rest is the payload.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6)
        return 0;
    static MavlinkChannel gimbal;
    GimbalSession &s = session();

    const uint8_t flags = data[1];
    uint32_t offset = 0;
    std::memcpy(&offset, data + 2, 4);
    const uint8_t *payload = data + 6;
    const std::size_t length = std::min<std::size_t>(size - 6, MAVLINK_MAX_PAYLOAD_LEN);

    if (flags & 2)
        s.SlotHandleIntelHexData(QVector<uint8_t>(payload, payload + length));

    mavlink_message_t msg;
    msg.msgid = kIds[data[0] % (sizeof(kIds) / sizeof(kIds[0]))];
    msg.len = uint8_t(length);
    std::memcpy(msg.payload, payload, length);
    gimbal.finalize(msg, (flags & 4) ? 12 : 10, 154, (flags & 1) != 0);
    s.processProtocolMessageReceived(MavlinkFrame::toBytes(msg));

    s.sendModuleFirmwareData(offset);
    if (s.moduleUpdateProgress() < 0 || s.moduleUpdateProgress() > 100) {
        std::fprintf(stderr, "module progress %d out of range\n", s.moduleUpdateProgress());
        std::abort();
    }

    // No event loop runs here: drain what the input queued.
    for (int i = 0; i < 4; ++i)
        s.handleSendMessageQueue();
    return 0;
}
