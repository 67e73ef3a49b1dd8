#pragma once

#include <QByteArray>
#include <QtGlobal>

// Decides when serial input means "the controller was reset into its system
// bootloader". A real controller is driven there by the DTR/RTS line
// sequence, which a pseudo-terminal cannot carry; what does arrive is the
// flasher's synchronisation byte. So the trigger is a block made only of
// 0x7F bytes after a quiet spell of at least quietMs with no input at all.
// A MAVLink frame never looks like that: the tool writes whole frames, which
// start with 0xFD or 0xFE.
class BootloaderEntryDetector
{
public:
    void setQuietMs(int ms) { m_quietMs = ms; }
    int quietMs() const { return m_quietMs; }

    // Call for every received block with a monotonic time in milliseconds.
    // True when this block is the bootloader entry.
    bool onBlock(const QByteArray &block, qint64 nowMs);

private:
    int m_quietMs = 200;
    qint64 m_lastInput = -1;
};
