#pragma once

// Small helpers shared by the MAVLink tests (header-only, included by each test).

#include "mavlink/MavlinkChannel.h"
#include "mavlink/MavlinkFrame.h"
#include "mavlink/Messages.h"
#include "mavlink/X25Crc.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

namespace MavTest {

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// All frames a fresh or given channel decodes from the given blocks, in order.
inline QList<mavlink_message_t> decodeBlocks(MavlinkChannel &channel, const QList<QByteArray> &blocks)
{
    QList<mavlink_message_t> out;
    for (const QByteArray &b : blocks)
        channel.parse(reinterpret_cast<const uint8_t *>(b.constData()), static_cast<std::size_t>(b.size()),
                      [&out](const mavlink_message_t &m) { out.append(m); });
    return out;
}

inline QList<mavlink_message_t> decode(const QByteArray &bytes)
{
    MavlinkChannel channel;
    return decodeBlocks(channel, {bytes});
}

// A finalized frame of a typed message.
template <class M> QByteArray frame(const M &m, uint8_t sysid, uint8_t compid, uint8_t seq, bool version1 = false)
{
    mavlink_message_t msg;
    m.pack(msg);
    MavlinkFrame::finalize(msg, sysid, compid, seq, version1);
    return MavlinkFrame::toBytes(msg);
}

inline QByteArray heartbeatFrame(uint8_t sysid, uint8_t compid, uint8_t seq, bool version1 = false)
{
    mavlink::Heartbeat hb;
    hb.type = 26;
    hb.system_status = 4;
    hb.mavlink_version = 2;
    return frame(hb, sysid, compid, seq, version1);
}

// Recomputes the checksum of a raw frame with the given CRC extra (frames
// without signature).
inline QByteArray withCrcExtra(QByteArray frameBytes, uint8_t crcExtra)
{
    uint16_t crc = 0xFFFF;
    const auto *p = reinterpret_cast<const uint8_t *>(frameBytes.constData());
    const int n = frameBytes.size() - 2;
    for (int i = 1; i < n; ++i)
        X25Crc::accumulate(p[i], crc);
    X25Crc::accumulate(crcExtra, crc);
    frameBytes[n] = static_cast<char>(crc & 0xFF);
    frameBytes[n + 1] = static_cast<char>(crc >> 8);
    return frameBytes;
}

} // namespace MavTest
