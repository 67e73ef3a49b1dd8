#pragma once

#include "sim/BootloaderEmulator.h"
#include "sim/BootloaderEntryDetector.h"
#include "sim/GimbalChannel.h"
#include "sim/PseudoTerminal.h"
#include "sim/SimMessage.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <memory>

// The controller's USB serial port, as a pseudo-terminal. Carries MAVLink
// and, after a reset into the system bootloader, the bootloader protocol:
// entered by the trigger of BootloaderEntryDetector (or on request), left by
// the bootloader's Go command, by a reset request, or when a complete MAVLink
// frame arrives (the tool has left its upgrade mode and restarted the
// controller with its line sequence, which the pty does not carry).
class SerialTransport : public QObject
{
    Q_OBJECT
public:
    explicit SerialTransport(quint16 productId, QObject *parent = nullptr);
    ~SerialTransport() override;

    bool open(QString *error = nullptr);
    bool isOpen() const { return m_pty && m_pty->isOpen(); }
    // The path a client opens: the pseudo-terminal's own link (PseudoTerminal).
    QString devicePath() const { return m_path; }

    BootloaderEmulator &bootloader() { return m_bootloader; }
    BootloaderEntryDetector &entryDetector() { return m_detector; }
    bool inBootloader() const { return m_inBootloader; }
    // NACK stage of the bootloader (BootloaderEmulator::Stage), NoFault to clear.
    void setBootloaderNack(int stage);

public slots:
    void sendFrame(const QByteArray &frame);
    // Reset into the bootloader (the line sequence of a real port).
    void enterBootloader();
    // A reset that leaves the bootloader.
    void leaveBootloader(const QString &reason = QStringLiteral("reset"));
    // Closes the port: the client sees the device vanish.
    void close();

signals:
    // Every block read from the port, before it is looked at.
    void bytesReceived(const QByteArray &block);
    void messageReceived(const QString &transport, const SimMessage &message);
    void bootloaderEntered();
    void bootloaderLeft(const QString &reason);
    void closed();

private:
    void onReadable();
    void writeAll(const QByteArray &bytes);

    std::unique_ptr<PseudoTerminal> m_pty;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QString m_path;
    GimbalChannel m_channel;
    GimbalChannel m_resetWatch; // spots MAVLink while the bootloader runs
    BootloaderEmulator m_bootloader;
    BootloaderEntryDetector m_detector;
    QElapsedTimer m_clock;
    bool m_inBootloader = false;
};
