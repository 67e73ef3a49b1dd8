#include "firmware/BootloaderEntry.h"

#include "firmware/BootloaderFlasher.h"
#include "links/SerialLink.h"

BootloaderEntry::BootloaderEntry(BootloaderFlasher *flasher, SerialLink *serial, QObject *parent)
    : QObject(parent)
    , m_flasher(flasher)
    , m_serial(serial)
{
    m_attempt.setSingleShot(true);
    connect(&m_attempt, &QTimer::timeout, this, &BootloaderEntry::onAttemptTimer);
    connect(m_serial, &SerialLink::lineSequenceDone, this, &BootloaderEntry::onLinesDone);
    // Answered (or refused, or failed): nothing more to send from here.
    connect(m_flasher, &BootloaderFlasher::error_info_command, this, &BootloaderEntry::halt);
    connect(m_flasher, &BootloaderFlasher::sig_firmwareRefused, this, &BootloaderEntry::halt);
    connect(m_flasher, &BootloaderFlasher::sig_flashFailed, this, &BootloaderEntry::halt);
}

void BootloaderEntry::start(bool linesEachAttempt)
{
    stop();
    m_linesEachAttempt = linesEachAttempt;
    m_announced = false;
    driveLines();
}

void BootloaderEntry::stop()
{
    const bool running = m_phase != Off;
    halt();
    // Past synchronisation the flash is the flasher's own to end.
    if (running && m_flasher->bootState() == BootloaderFlasher::Sync)
        m_flasher->request_stop_flash(false);
}

void BootloaderEntry::halt()
{
    m_attempt.stop();
    m_phase = Off;
}

void BootloaderEntry::driveLines()
{
    m_phase = Lines;
    m_serial->send_updateFW_rst_cmd();
    // Nothing to drive (switched off, or the port is closed): on at once.
    if (!m_serial->isLineSequenceRunning())
        onLinesDone();
}

void BootloaderEntry::onLinesDone()
{
    if (m_phase != Lines)
        return;
    if (!m_serial->get_serial_status()) {
        m_phase = Off;
        emit portClosed();
        return;
    }
    m_phase = Sync;
    // The flasher repeats its byte by itself, unless the lines must come first each time.
    m_flasher->beginSync(!m_linesEachAttempt);
    if (m_phase != Sync)
        return; // refused: the image changed on disk, say
    if (m_linesEachAttempt)
        m_attempt.start(m_flasher->syncInterval());
    if (!m_announced) {
        m_announced = true;
        emit synchronising();
    }
}

void BootloaderEntry::onAttemptTimer()
{
    if (m_phase != Sync || m_flasher->bootState() != BootloaderFlasher::Sync)
        return;
    m_flasher->request_stop_flash(false);
    driveLines();
}
