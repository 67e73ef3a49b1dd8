#include "mavlink/TlogReader.h"

#include "mavlink/MavlinkMessage.h"
#include "mavlink/MessageTable.h"
#include "mavlink/X25Crc.h"

#include <QtEndian>
#include <algorithm>

TlogReader::~TlogReader()
{
    close();
}

int TlogReader::frameLength(const uchar *p, qint64 available)
{
    if (available < 3)
        return 0;
    if (p[0] == MAVLINK_STX_V1)
        return 1 + MAVLINK_CORE_HEADER_V1_LEN + p[1] + MAVLINK_NUM_CHECKSUM_BYTES;
    if (p[0] == MAVLINK_STX_V2) {
        const bool signedFrame = (p[2] & MAVLINK_IFLAG_SIGNED) != 0;
        return 1 + MAVLINK_CORE_HEADER_V2_LEN + p[1] + MAVLINK_NUM_CHECKSUM_BYTES
            + (signedFrame ? MAVLINK_SIGNATURE_BLOCK_LEN : 0);
    }
    return 0;
}

bool TlogReader::checksumValid(const uchar *p, int length)
{
    const bool v1 = p[0] == MAVLINK_STX_V1;
    const int header = 1 + (v1 ? MAVLINK_CORE_HEADER_V1_LEN : MAVLINK_CORE_HEADER_V2_LEN);
    const int payload = p[1];
    if (length < header + payload + MAVLINK_NUM_CHECKSUM_BYTES)
        return false;
    const uint32_t msgid = v1 ? p[5] : uint32_t(p[7]) | uint32_t(p[8]) << 8 | uint32_t(p[9]) << 16;
    if (!MessageTable::find(msgid))
        return false;
    uint16_t crc = X25Crc::initial;
    X25Crc::accumulate(p + 1, std::size_t(header - 1 + payload), crc);
    X25Crc::accumulate(MessageTable::receiveCrcExtra(msgid, v1), crc);
    const uint16_t stored = uint16_t(p[header + payload] | p[header + payload + 1] << 8);
    return crc == stored;
}

bool TlogReader::open(const QString &path)
{
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read %1: %2").arg(path, m_file.errorString());
        return false;
    }
    m_size = m_file.size();
    m_data = m_size > 0 ? m_file.map(0, m_size) : nullptr;
    if (!m_data) {
        m_error = QStringLiteral("%1 is empty").arg(path);
        close();
        return false;
    }
    // About 30 bytes a record: reserve once rather than grow a million times.
    m_records.reserve(int(m_size / 30) + 16);
    qint64 at = 0;
    qint64 end = 0; // after the last whole record
    m_skipped = 0;
    bool lost = false;
    while (m_size - at >= 8 + 3) {
        const int n = frameLength(m_data + at + 8, m_size - at - 8);
        const bool fits = n > 0 && at + 8 + n <= m_size;
        const quint64 t = qFromBigEndian<quint64>(m_data + at);
        // A record's time is a date of this century and, while lost, near the
        // last good one: a start byte and a checksum alone turn up by chance
        // in other bytes.
        const bool plausible = t >= kEarliestUs && t <= kLatestUs
            && (!lost || m_records.isEmpty()
                || (t >= m_records.last().timeUs && t - m_records.last().timeUs < kResyncWindowUs));
        if (fits && plausible && checksumValid(m_data + at + 8, n)) {
            if (lost)
                m_skipped += at - end;
            lost = false;
            m_records.append({t, at + 8, n});
            at += 8 + n;
            end = at;
            continue;
        }
        // A frame too long for what is left: a log cut short, or damage; try
        // every later byte for the start of a record.
        lost = true;
        ++at;
    }
    m_trailing = m_size - end;
    m_records.squeeze();
    if (m_records.isEmpty()) {
        m_error = QStringLiteral("%1 is not a MAVLink telemetry log").arg(path);
        close();
        return false;
    }
    return true;
}

void TlogReader::close()
{
    if (m_data)
        m_file.unmap(const_cast<uchar *>(m_data));
    m_data = nullptr;
    m_size = 0;
    m_file.close();
    m_records.clear();
    m_trailing = 0;
}

const char *TlogReader::frameData(int i) const
{
    return reinterpret_cast<const char *>(m_data + m_records.at(i).offset);
}

QByteArray TlogReader::frame(int i) const
{
    return QByteArray(frameData(i), m_records.at(i).length);
}

int TlogReader::indexAt(quint64 timeUs) const
{
    // Times only grow in a log this tool wrote; a foreign log with a step
    // back still seeks to a record near the time.
    const auto it = std::lower_bound(m_records.cbegin(), m_records.cend(), timeUs,
                                     [](const Record &r, quint64 t) { return r.timeUs < t; });
    return int(it - m_records.cbegin());
}
