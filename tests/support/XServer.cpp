/*
 * Forks an Xvfb process and learns the display number it chose through a pipe. The number stays -1
 * on failure, and the destructor ends the child.
 */
#include "support/XServer.h"

#include <QByteArray>
#include <QtGlobal>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

XServer::XServer()
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    m_pid = fork();
    if (m_pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24", nullptr);
        _exit(127);
    }
    // The parent must drop its write end; otherwise the read below would never see end of file if
    // the server exits without reporting.
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        return;
    }
    // The server writes its display number once it accepts clients.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        return;
    m_display = std::atoi(number.c_str());
    qputenv("DISPLAY", QByteArray(":") + QByteArray::number(m_display));
    qputenv("QT_QPA_PLATFORM", "xcb");
}

XServer::~XServer()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // Reaps the child so no zombie remains.
    waitpid(m_pid, nullptr, 0);
}
