#include "app/Startup.h"

int main(int argc, char *argv[])
{
    StartupHooks hooks;
    hooks.commandLine = true;
    return runOstraDesktop(argc, argv, hooks);
}
