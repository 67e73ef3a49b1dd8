#pragma once

// SIGINT, SIGTERM and SIGHUP end the running command's waits, so that it
// leaves the port as it found it (normal parity, closed) and says so,
// instead of dying half-way.
class Interruption
{
public:
    static void install();
    static bool requested();
    // The signal's exit code (128 + its number), 0 when none came.
    static int exitCode();
};
