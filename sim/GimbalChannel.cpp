#include "sim/GimbalChannel.h"

#include "mavlink/MavlinkFrame.h"
#include "mavlink/MessageTable.h"

#include <cstring>

GimbalChannel::GimbalChannel()
{
    // The tool's legacy unique-id request reuses id 157 with its own CRC extra.
    m_channel.setVersion1CrcExtra(157, 205);
}

SimMessage GimbalChannel::fromRecord(const mavlink_message_t &r)
{
    SimMessage m;
    m.systemId = r.sysid;
    m.componentId = r.compid;
    m.messageId = r.msgid;
    m.version1 = r.isVersion1();
    // Keep the zero completion up to the length the message is read with.
    const MessageTable::Row *row = MessageTable::find(r.msgid);
    int length = r.len;
    if (row)
        length = qMax<int>(length, qMax(row->fullLength, row->readLength));
    m.payload = QByteArray(reinterpret_cast<const char *>(r.payload), length);
    return m;
}

QList<SimMessage> GimbalChannel::parse(const QByteArray &bytes)
{
    QList<SimMessage> out;
    m_channel.parse(reinterpret_cast<const uint8_t *>(bytes.constData()), std::size_t(bytes.size()),
                    [&out](const mavlink_message_t &r) { out.append(fromRecord(r)); });
    return out;
}

QByteArray GimbalChannel::frame(const SimMessage &m)
{
    mavlink_message_t r;
    r.msgid = m.messageId;
    const int length = qMin(m.payload.size(), int(MAVLINK_MAX_PAYLOAD_LEN));
    std::memcpy(r.payload, m.payload.constData(), std::size_t(length));
    r.len = uint8_t(length);
    const MessageTable::Row *row = MessageTable::find(m.messageId);
    const bool ownDefinition = row && (row->flags & MessageTable::GimbalDefinition);
    if (m.crcExtraOverride >= 0) {
        m_channel.finalizeLegacy(r, m.systemId, m.componentId, uint8_t(m.crcExtraOverride));
    } else if (ownDefinition && row) {
        // The gimbal's own messages go out at their full length in both framings.
        const uint8_t seq = m_channel.txSequence();
        m_channel.setTxSequence(uint8_t(seq + 1));
        MavlinkFrame::finalizeWith(r, m.systemId, m.componentId, seq, m.version1, row->crcExtra);
    } else {
        m_channel.finalize(r, m.systemId, m.componentId, m.version1);
    }
    return MavlinkFrame::toBytes(r);
}
