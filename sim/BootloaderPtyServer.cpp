/*
 * Moves bytes between the terminal and the emulator whenever the notifier reports input: one read,
 * one feed, at most one write.
 */
#include "sim/BootloaderPtyServer.h"

#include "sim/BootloaderEmulator.h"
#include "sim/PseudoTerminal.h"

BootloaderPtyServer::BootloaderPtyServer(PseudoTerminal &pty, BootloaderEmulator &emulator, QObject *parent)
    : QObject(parent)
    , m_pty(pty)
    , m_emulator(emulator)
    , m_notifier(pty.masterFd(), QSocketNotifier::Read)
{
    connect(&m_notifier, &QSocketNotifier::activated, this, &BootloaderPtyServer::onReadable);
}

void BootloaderPtyServer::onReadable()
{
    const QByteArray in = m_pty.read();
    if (in.isEmpty())
        return;
    m_in += in.size();
    const QByteArray out = m_emulator.feed(in);
    if (out.isEmpty())
        return;
    const QByteArray leadIn = m_leadIn;
    // Cleared before the write, so the lead-in is used once even if that write fails.
    m_leadIn.clear();
    if (m_pty.write(leadIn + out))
        m_out += out.size();
}
