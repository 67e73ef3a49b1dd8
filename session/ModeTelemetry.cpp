/*
 * Keeps the last reported mode and input type and turns both into short words. Each update emits
 * changed() only when the stored value differs, so a stream of identical status frames causes no
 * signals.
 */
#include "session/ModeTelemetry.h"

ModeTelemetry::ModeTelemetry(QObject *parent)
    : QObject(parent)
{
}

QString ModeTelemetry::nameOfMode(int mode)
{
    switch (mode) {
    case kLock:
        return QStringLiteral("LOCK");
    case kFollow:
        return QStringLiteral("FOLLOW");
    case kMapping:
        return QStringLiteral("MAPPING");
    default:
        return QStringLiteral("---");
    }
}

void ModeTelemetry::updateFromStatus(int statusFlags)
{
    const int bits = statusFlags & 3;
    // Low bits 1 give follow and 3 mapping, while 0 and 2 both give lock; the mode is 0 again only
    // after clear().
    const int mode = bits == 1 ? kFollow : bits == 3 ? kMapping : kLock;
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit changed();
}

void ModeTelemetry::setInputType(int type)
{
    if (type == m_input)
        return;
    m_input = type;
    emit changed();
}

void ModeTelemetry::clear()
{
    if (m_mode == 0 && m_input < 0)
        return;
    m_mode = 0;
    m_input = -1;
    emit changed();
}

QString ModeTelemetry::inputName(int type)
{
    static const char *const names[] = {"...",   "SBUS", "JOYSTICK", "PC",  "SPKT", "SPKT", "PPM",      "SYNC",
                                        "CALIB", "TLAP", "LB2",      "LB2", "SYNC", "SBUS", "HERELINK", "MAVLINK"};
    // Rejects -1 and anything from 16 up before the table is indexed; 9 gives "TLAP".
    if (type < 1 || type >= int(sizeof(names) / sizeof(names[0])))
        return QStringLiteral("...");
    return QString::fromLatin1(names[type]);
}
