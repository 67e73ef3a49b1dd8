#include "app/Startup.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    StartupHooks hooks;
    hooks.commandLine = true;
    hooks.processEndsAfter = true;
    const int code = runOstraDesktop(argc, argv, hooks);
    // Everything that keeps data is closed by now; the libraries' own
    // teardown at exit would only free memory the end of the process returns.
    std::fflush(nullptr);
    std::_Exit(code);
}
