#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

class BootloaderEmulator;
class PseudoTerminal;

// Serves a bootloader emulator on the master side of a pseudo-terminal from
// the event loop: whatever a client writes to the slave is fed to the
// emulator, and its answer is written back at once.
class BootloaderPtyServer : public QObject
{
    Q_OBJECT
public:
    BootloaderPtyServer(PseudoTerminal &pty, BootloaderEmulator &emulator, QObject *parent = nullptr);

    // While disabled the master is left alone, so another peer (the MAVLink
    // side of the virtual gimbal) can serve the same pseudo-terminal.
    void setEnabled(bool on) { m_notifier.setEnabled(on); }
    bool isEnabled() const { return m_notifier.isEnabled(); }

    // Bytes written in one piece just in front of the next answer, as the
    // application's telemetry still in flight when its bootloader took over.
    void setLeadIn(const QByteArray &bytes) { m_leadIn = bytes; }

    qint64 bytesReceived() const { return m_in; }
    qint64 bytesSent() const { return m_out; }

private:
    void onReadable();

    PseudoTerminal &m_pty;
    BootloaderEmulator &m_emulator;
    QSocketNotifier m_notifier;
    qint64 m_in = 0;
    qint64 m_out = 0;
    QByteArray m_leadIn;
};
