#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair: the master side stays here, the slave path is what a
// serial client (QSerialPort, stm32flash) opens. Raw mode, non-blocking master.
class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isOpen() const { return m_master >= 0; }
    QString errorString() const { return m_error; }
    // Path of the slave device, for example /dev/pts/7.
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // Writes everything (retrying on a full buffer for up to timeoutMs).
    bool write(const QByteArray &data, int timeoutMs = 2000);
    // Reads what is available now, waiting up to timeoutMs for the first byte.
    QByteArray read(int timeoutMs = 0);
    // Reads until at least n bytes arrived or timeoutMs passed.
    QByteArray readAtLeast(int n, int timeoutMs);

    // Closes the master side: the slave sees a hang-up, as when a USB device vanishes.
    void close();

private:
    int m_master = -1;
    int m_slaveKeepAlive = -1; // keeps the slave open so the pair survives client close/reopen
    QString m_slavePath;
    QString m_error;
};
