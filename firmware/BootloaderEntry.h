#pragma once

#include <QObject>
#include <QTimer>

class BootloaderFlasher;
class SerialLink;

// Takes the gimbal into its bootloader and starts synchronising with it, for
// the window's upgrade flow and the command line alike: the reset lines
// first, the synchronisation byte only once the line sequence has ended (a
// byte sent while the lines hold the controller in reset is lost, or is
// answered by a bootloader the next line step resets again). Models that
// leave their bootloader unless the lines come before every attempt get the
// whole sequence again before each further synchronisation byte.
class BootloaderEntry : public QObject
{
    Q_OBJECT
public:
    BootloaderEntry(BootloaderFlasher *flasher, SerialLink *serial, QObject *parent = nullptr);

    // Starts over from the lines; a running entry is stopped first.
    void start(bool linesEachAttempt);
    // No further lines or synchronisation bytes; a late acknowledge of one
    // already sent still moves the flasher on.
    void stop();
    bool isRunning() const { return m_phase != Off; }
    bool isDrivingLines() const { return m_phase == Lines; }

signals:
    // The line sequence has ended and the synchronisation byte went out.
    void synchronising();
    // The port closed before the bootloader could be reached.
    void portClosed();

private:
    void halt();
    void driveLines();
    void onLinesDone();
    void onAttemptTimer();

    enum Phase {
        Off,
        Lines,
        Sync
    };

    BootloaderFlasher *m_flasher;
    SerialLink *m_serial;
    Phase m_phase = Off;
    bool m_linesEachAttempt = false;
    bool m_announced = false;
    QTimer m_attempt;
};
