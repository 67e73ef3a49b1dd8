#include "cli/Interruption.h"

#include <csignal>
#include <initializer_list>
#include <signal.h>

namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void onSignal(int number)
{
    g_signal = number;
}

} // namespace

void Interruption::install()
{
    // No SA_RESTART: a question waiting on standard input ends as well.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(number, &action, nullptr);
}

bool Interruption::requested()
{
    return g_signal != 0;
}

int Interruption::exitCode()
{
    return g_signal ? 128 + int(g_signal) : 0;
}
