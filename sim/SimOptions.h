#pragma once

#include "sim/SimConfig.h"

#include <QStringList>

// The command line of ostra-gimbal-sim.
class SimOptions
{
public:
    // Parses arguments (without the program name). On failure returns false
    // and sets error; with --help or --list-models, text holds what to print.
    static bool parse(const QStringList &arguments, SimConfig *config, QString *error, QString *text);
    static QString usage();
};
