#pragma once

#include <QString>

class GimbalSimulator;

// Commands typed into a running ostra-gimbal-sim (one per line on its
// standard input), to change its behaviour while the tool is connected.
class SimConsole
{
public:
    // Runs one command; returns the reply to print (an error text starts with "error:").
    static QString execute(const QString &line, GimbalSimulator *sim);
    static QString help();
};
