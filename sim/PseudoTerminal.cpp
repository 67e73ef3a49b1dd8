/*
 * Opens a pseudo-terminal pair, puts it in raw mode and publishes the slave under a link in a
 * fresh folder. All of this happens in the constructor, so callers check isOpen() and
 * errorString() afterwards. read() and write() work on the non-blocking master and use poll() to
 * wait, with the time limit given by the caller.
 */
#include "sim/PseudoTerminal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    int master = -1, slave = -1;
    char name[256] = {0};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        // Returning here leaves both descriptors at -1, so isOpen() is false, write() fails and
        // read() gives nothing.
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // Raw mode turns off echo, line buffering and newline translation, which would alter binary
    // data on its way through.
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    if (::tcgetattr(master, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(master, TCSANOW, &tio);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_master = master;
    m_slaveKeepAlive = slave;
    m_devicePath = QString::fromLocal8Bit(name);

    // The runtime folder is the user's own and, under the tests, each test's
    // own; a fresh folder in it makes the name unique on this machine.
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Falls back to the temporary folder when the variable is unset or names no folder.
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QDir::tempPath();
    m_linkFolder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/ostra-pty-XXXXXX"));
    // The kernel's number stays visible in the link name: /dev/pts/7 becomes pts7 inside the new
    // folder.
    const QString link = m_linkFolder->isValid()
        ? m_linkFolder->filePath(QFileInfo(m_devicePath).fileName().prepend(QStringLiteral("pts")))
        : QString();
    // Through this process's own descriptor of the slave rather than the
    // device node: should the process be killed before it removes the link,
    // the link reaches nothing either.
    const QString target = QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(m_slaveKeepAlive);
    if (link.isEmpty() || !QFile::link(target, link)) {
        m_error = QStringLiteral("cannot make a link to %1 in %2").arg(m_devicePath, base);
        // A pair without its link counts as a failed open, so the descriptors are given back and
        // isOpen() turns false.
        close();
        return;
    }
    m_slavePath = link;
}

PseudoTerminal::~PseudoTerminal()
{
    close();
}

// Can be called more than once: the descriptors are set to -1, so the destructor finds nothing
// left to close. The path strings stay readable.
void PseudoTerminal::close()
{
    m_linkFolder.reset(); // removes the link with its folder
    if (m_master >= 0)
        ::close(m_master);
    if (m_slaveKeepAlive >= 0)
        ::close(m_slaveKeepAlive);
    m_master = -1;
    m_slaveKeepAlive = -1;
}

// The limit is looked at only when a write makes no progress, so a slow but steady client may take
// longer than timeoutMs. On false, part of the data may already have been sent.
bool PseudoTerminal::write(const QByteArray &data, int timeoutMs)
{
    if (m_master < 0)
        return false;
    QElapsedTimer clock;
    clock.start();
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(m_master, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (clock.elapsed() > timeoutMs)
            return false;
        // Waits at most 10 ms for room, so the time limit is checked often even if the client
        // reads nothing.
        pollfd p{m_master, POLLOUT, 0};
        ::poll(&p, 1, 10);
    }
    return true;
}

QByteArray PseudoTerminal::read(int timeoutMs)
{
    QByteArray out;
    if (m_master < 0)
        return out;
    if (timeoutMs > 0) {
        pollfd p{m_master, POLLIN, 0};
        ::poll(&p, 1, timeoutMs);
    }
    char buf[4096];
    // Drains the master until a read brings nothing more; an empty buffer and an error end the
    // loop alike, and what was gathered is returned.
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, int(n));
            continue;
        }
        break;
    }
    return out;
}

// May return more than n bytes, since read() takes all that is waiting, or fewer once the time is
// up, so callers check the size.
QByteArray PseudoTerminal::readAtLeast(int n, int timeoutMs)
{
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // The clock can pass the limit between the check and this call; the floor of 1 keeps the wait
    // positive.
    while (out.size() < n && clock.elapsed() < timeoutMs)
        out += read(int(qMax<qint64>(1, timeoutMs - clock.elapsed())));
    return out;
}
