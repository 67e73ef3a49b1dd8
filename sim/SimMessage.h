#pragma once

#include <QByteArray>
#include <QtGlobal>

// One MAVLink message as the virtual gimbal sees it: addressing, id and the
// payload bytes in wire order (little-endian fields, trailing zeros kept).
struct SimMessage
{
    quint8 systemId = 0;
    quint8 componentId = 0;
    quint32 messageId = 0;
    QByteArray payload;
    // Framing: version 1 when true, version 2 otherwise.
    bool version1 = false;
    // CRC extra to use instead of the table's (the gimbal's own legacy
    // messages reuse ids with other definitions); -1 keeps the table value.
    int crcExtraOverride = -1;
};
