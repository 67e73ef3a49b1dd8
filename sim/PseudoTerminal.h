#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QTemporaryDir;

// A pseudo-terminal pair: the master side stays here, the slave is what a
// serial client (QSerialPort, stm32flash) opens. Raw mode, non-blocking master.
//
// Clients reach the slave through a symbolic link of its own, in a fresh
// folder under the runtime folder, removed when the pair closes, and dead
// with this process should it be killed first. The system hands a freed
// /dev/pts number out again at once, and QSerialPort's lock file is named
// after the path it opens: a program still naming a closed pair (a scan
// list, a last good port, a reconnect) would open and lock the next pair of
// some other program. A path that is never given out twice reaches nothing
// once its pair is gone.
class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isOpen() const { return m_master >= 0; }
    QString errorString() const { return m_error; }
    // The path clients open: this pair's own link, gone once the pair closes.
    QString slavePath() const { return m_slavePath; }
    // The kernel's name of the slave, e.g. /dev/pts/7, given to the next pair
    // once this one closes. Only for what needs the device node itself (its
    // owner and mode, a process that may not enter the runtime folder).
    QString devicePath() const { return m_devicePath; }
    int masterFd() const { return m_master; }

    // Writes everything (retrying on a full buffer for up to timeoutMs).
    bool write(const QByteArray &data, int timeoutMs = 2000);
    // Reads what is available now, waiting up to timeoutMs for the first byte.
    QByteArray read(int timeoutMs = 0);
    // Reads until at least n bytes arrived or timeoutMs passed.
    QByteArray readAtLeast(int n, int timeoutMs);

    // Closes the master side: the slave sees a hang-up, as when a USB device
    // vanishes. The link goes first, so nothing can open the pair by name after.
    void close();

private:
    int m_master = -1;
    int m_slaveKeepAlive = -1; // keeps the slave open so the pair survives client close/reopen
    std::unique_ptr<QTemporaryDir> m_linkFolder;
    QString m_slavePath;
    QString m_devicePath;
    QString m_error;
};
