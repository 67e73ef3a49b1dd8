/*
 * Carries a signal number from its handler into the event loop through g_pair: onSignal writes one
 * end, the notifier watches the other and readSignal emits closeRequested. The pair is global
 * because a handler gets no object pointer. Handlers go in last and come out first, so the pair is
 * open whenever onSignal can run.
 */
#include "app/SignalCloser.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pair[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    // Nothing else is safe in a signal handler; a full pipe drops the repeat.
    const ssize_t ignored = ::write(g_pair[0], &byte, 1);
    (void)ignored;
}

} // namespace

SignalCloser::SignalCloser(QObject *parent)
    : QObject(parent)
{
    // A second instance finds the pair taken and stays uninstalled; its destructor then leaves the
    // first one's handlers alone.
    if (g_pair[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pair) != 0)
        return;
    ::fcntl(g_pair[0], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalCloser::readSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

SignalCloser::~SignalCloser()
{
    if (!m_notifier)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
    delete m_notifier;
    ::close(g_pair[0]);
    ::close(g_pair[1]);
    g_pair[0] = g_pair[1] = -1;
}

void SignalCloser::readSignal()
{
    // One byte per activation; bytes still waiting make the notifier fire again.
    unsigned char byte = 0;
    if (::read(g_pair[1], &byte, 1) == 1)
        emit closeRequested(int(byte));
}
