#pragma once

#include "mavlink/MavlinkChannel.h"
#include "sim/SimMessage.h"

#include <QByteArray>
#include <QList>

// The gimbal side of one MAVLink byte stream: parses what the tool sends
// (including its version-1 legacy messages, whose CRC extras differ from the
// table) and frames what the gimbal sends, with its own sequence counter.
class GimbalChannel
{
public:
    GimbalChannel();

    // Every valid message of the block, in order; partial frames wait for the next block.
    QList<SimMessage> parse(const QByteArray &bytes);
    QByteArray frame(const SimMessage &message);
    quint32 parseErrors() const { return m_channel.parseErrors(); }

    static SimMessage fromRecord(const mavlink_message_t &record);

private:
    MavlinkChannel m_channel;
};
