// Arbitrary bytes, in arbitrary blocks, into one channel and into the
// session's codec; afterwards a good frame must still be decoded intact.

#include "mavlink/MavlinkChannel.h"
#include "mavlink/MavlinkCodec.h"
#include "mavlink/MavlinkFrame.h"
#include "mavlink/Messages.h"

#include <QByteArray>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QByteArray goodFrame()
{
    mavlink::ParamValue pv;
    pv.param_value = 12.5f;
    pv.param_count = 90;
    pv.param_index = 17;
    mavlink::setText(pv.param_id, "PITCH_P");
    pv.param_type = 9;
    mavlink_message_t msg;
    pv.pack(msg);
    MavlinkFrame::finalize(msg, 10, 154, 42, false);
    return MavlinkFrame::toBytes(msg);
}

const QByteArray &good()
{
    static const QByteArray frame = [] {
        QByteArray f = goodFrame();
        // The check relies on no start marker inside the frame after its own.
        for (int i = 1; i < f.size(); ++i)
            if (uint8_t(f.at(i)) == 0xFD || uint8_t(f.at(i)) == 0xFE)
                std::abort();
        return f;
    }();
    return frame;
}

// Good frame, then silence longer than any frame, then the good frame again:
// whatever the noise announced ends before the second copy.
QByteArray tail()
{
    return good() + QByteArray(int(MAVLINK_MAX_PACKET_LEN), '\0') + good();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte chooses the block size, to move block boundaries around.
    const std::size_t block = size > 0 ? std::size_t(data[0] % 64) + 1 : 1;

    MavlinkChannel channel;
    QByteArray last;
    std::size_t lastCount = 0;
    const MavlinkChannel::FrameHandler handler = [&](const mavlink_message_t &m) {
        if (m.len > MAVLINK_MAX_PAYLOAD_LEN)
            std::abort();
        for (std::size_t i = m.len; i < MAVLINK_MAX_PAYLOAD_LEN; ++i)
            if (m.payload[i] != 0)
                std::abort(); // zero-completion broken
        last = MavlinkFrame::toBytes(m);
        ++lastCount;
    };
    for (std::size_t at = 0; at < size; at += block)
        channel.parse(data + at, std::min(block, size - at), handler);
    const std::size_t before = lastCount;
    const QByteArray t = tail();
    channel.parse(reinterpret_cast<const uint8_t *>(t.constData()), std::size_t(t.size()), handler);
    if (lastCount == before || last != good()) {
        std::fprintf(stderr, "good frame not decoded after the input\n");
        std::abort();
    }

    // The same through the session's codec, with its filter and rules.
    MavlinkCodec codec;
    int goodSeen = 0;
    codec.registerHandler(mavlink::ParamValue::kId, [&](const mavlink_message_t &m) {
        if (m.seq == 42 && mavlink::ParamValue::unpack(m).param_index == 17)
            ++goodSeen;
    });
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    for (int at = 0; at < input.size(); at += int(block))
        codec.processBytes(input.mid(at, int(block)));
    const int seenBefore = goodSeen;
    codec.processBytes(t);
    if (goodSeen == seenBefore) {
        std::fprintf(stderr, "codec lost the good frame after the input\n");
        std::abort();
    }
    return 0;
}
