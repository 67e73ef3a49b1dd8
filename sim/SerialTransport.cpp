/*
 * Moves bytes between a pseudo-terminal and either a MAVLink parser or a bootloader emulator, with
 * m_inBootloader choosing between them. onReadable() takes each block, lets the entry detector
 * judge it and routes it; enterBootloader() and leaveBootloader() switch the mode and renew the
 * parsers. Outgoing frames and bootloader answers have separate write paths, so the two protocols
 * do not mix.
 */
#include "sim/SerialTransport.h"

#include <cerrno>
#include <unistd.h>

SerialTransport::SerialTransport(quint16 productId, QObject *parent)
    : QObject(parent)
    , m_bootloader(productId)
{
    m_clock.start();
    // Queued, so that a go or reset raised inside feed() takes effect after onReadable() has
    // written the answer, and the emulator is not reset in the middle of its own call.
    connect(
        &m_bootloader, &BootloaderEmulator::goRequested, this,
        [this](quint32 address) { leaveBootloader(QStringLiteral("go 0x%1").arg(address, 8, 16, QLatin1Char('0'))); },
        Qt::QueuedConnection);
    connect(
        &m_bootloader, &BootloaderEmulator::systemReset, this,
        [this] { leaveBootloader(QStringLiteral("system reset")); }, Qt::QueuedConnection);
}

SerialTransport::~SerialTransport() = default;

bool SerialTransport::open(QString *error)
{
    m_pty = std::make_unique<PseudoTerminal>();
    if (!m_pty->isOpen()) {
        if (error)
            *error = m_pty->errorString();
        m_pty.reset();
        return false;
    }
    m_path = m_pty->slavePath();
    m_notifier = std::make_unique<QSocketNotifier>(m_pty->masterFd(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SerialTransport::onReadable);
    return true;
}

void SerialTransport::close()
{
    if (!m_pty)
        return;
    // The notifier goes before the descriptor it watches is closed.
    m_notifier.reset();
    m_pty->close();
    m_pty.reset();
    emit closed();
}

void SerialTransport::setBootloaderNack(int stage)
{
    m_bootloader.setNack(BootloaderEmulator::Stage(stage));
}

void SerialTransport::writeAll(const QByteArray &bytes)
{
    if (m_pty)
        m_pty->write(bytes, 1000);
}

void SerialTransport::sendFrame(const QByteArray &frame)
{
    if (!m_pty || m_inBootloader)
        return;
    // Non-blocking: with nobody reading, the pty buffer fills and frames are
    // lost, as on a real port with nothing attached.
    ::ssize_t n = ::write(m_pty->masterFd(), frame.constData(), size_t(frame.size()));
    Q_UNUSED(n);
}

void SerialTransport::enterBootloader()
{
    if (m_inBootloader) {
        // A reset while in the bootloader starts it afresh: it waits for
        // synchronisation again (flash is kept).
        m_bootloader.reset();
        return;
    }
    m_inBootloader = true;
    m_bootloader.reset();
    // A fresh parser, so that half a frame left from an earlier stay cannot complete now and end
    // this one.
    m_resetWatch = GimbalChannel();
    emit bootloaderEntered();
}

void SerialTransport::leaveBootloader(const QString &reason)
{
    if (!m_inBootloader)
        return;
    m_inBootloader = false;
    m_bootloader.reset();
    m_channel = GimbalChannel();
    emit bootloaderLeft(reason);
}

void SerialTransport::onReadable()
{
    if (!m_pty)
        return;
    const QByteArray block = m_pty->read();
    if (block.isEmpty())
        return;
    emit bytesReceived(block);
    const qint64 now = m_clock.elapsed();
    if (!m_inBootloader && m_detector.onBlock(block, now)) {
        enterBootloader();
        // The byte that triggered the entry is also the bootloader's first input and gets its
        // answer; the rest of the block is dropped.
        writeAll(m_bootloader.feed(block.left(1)));
        return;
    }
    if (m_inBootloader) {
        // The result is not needed here, but the detector still gets each block with its time.
        m_detector.onBlock(block, now);
        const QByteArray answer = m_bootloader.feed(block);
        if (!answer.isEmpty())
            writeAll(answer);
        // Checked after the answer is written. The frame that ends the bootloader is used up here
        // and not reported through messageReceived().
        if (m_inBootloader && !m_resetWatch.parse(block).isEmpty())
            leaveBootloader(QStringLiteral("MAVLink from the tool"));
        return;
    }
    for (const SimMessage &m : m_channel.parse(block))
        emit messageReceived(QStringLiteral("serial"), m);
}
