/*
 * Recognises a block of nothing but 0x7F after silence; every non-empty block, matching or not,
 * restarts the quiet period.
 */
#include "sim/BootloaderEntryDetector.h"

bool BootloaderEntryDetector::onBlock(const QByteArray &block, qint64 nowMs)
{
    if (block.isEmpty())
        return false;
    const bool quiet = m_lastInput < 0 || nowMs - m_lastInput >= m_quietMs;
    m_lastInput = nowMs;
    if (!quiet)
        return false;
    for (char c : block)
        if (quint8(c) != 0x7F)
            return false;
    return true;
}
