#pragma once

#include "app/Wiring.h"
#include "firmware/BootloaderFlasher.h"
#include "sim/BootloaderEmulator.h"

#include <QByteArrayList>
#include <QObject>
#include <QStringList>
#include <QVector>

#include <memory>

class BootloaderPtyServer;
class PseudoTerminal;
class SerialLink;

// A flasher and the virtual gimbal's bootloader, joined either directly (each
// frame fed to the emulator, its answer delivered from the event loop) or
// through a real SerialLink in upgrade mode on a pseudo-terminal.
class FlashRig : public QObject
{
    Q_OBJECT
public:
    enum Transport {
        Direct,
        OverSerialLink
    };

    // OverSerialLink: the link is switched to upgrade mode unless `upgradeMode` is false.
    FlashRig(quint16 productId, Transport transport, int syncIntervalMs = 20, bool upgradeMode = true);
    ~FlashRig() override;

    bool ready() const { return m_setupError.isEmpty(); }
    QString setupError() const { return m_setupError; }

    BootloaderFlasher flasher;
    BootloaderEmulator emulator;
    // Direct transport: whether frames reach the emulator at all.
    bool answer = true;

    // What the flasher emitted, one entry per emission, and what it reported.
    QByteArrayList sent;
    QVector<int> progress;
    QVector<int> verifyProgress;
    // "success", "finish", "refused:<reason>", "failed:<reason>", "verifying", "error_sending_init", ...
    QStringList events;

    // Selects the file and starts a flash; runs the event loop until the flash
    // finishes, is refused, or timeoutMs pass. True when finishUpgrading came.
    bool flash(const QString &path, int timeoutMs = 60000);
    // Runs the event loop until finishUpgrading, a refusal or a failure, at
    // most timeoutMs. True when finishUpgrading came.
    bool waitForEnd(int timeoutMs);
    // The reason of the first sig_flashFailed, empty when none came.
    QString failure() const;
    // Runs the event loop for ms.
    static void spin(int ms);

    SerialLink *serial() const { return m_serial.get(); }
    BootloaderPtyServer *server() const { return m_server.get(); }
    QString slavePath() const;
    // Where a block plan is visible: the emulator's write log as "address+length".
    QStringList writePlan() const;

private:
    std::unique_ptr<PseudoTerminal> m_pty;
    std::unique_ptr<BootloaderPtyServer> m_server;
    std::unique_ptr<SerialLink> m_serial;
    QString m_setupError;
};
