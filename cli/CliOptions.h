#pragma once

#include <QString>
#include <QStringList>

// The command line of ostra-cli, checked: a command with its arguments and
// the options that apply to every command.
struct CliOptions
{
    enum Exit {
        Done = 0,
        Failed = 1,
        Usage = 2,
        NoGimbal = 3
    };

    QString command;    // ports, info, params, flash, help
    QString subcommand; // params: get, set, save, load
    QStringList args;   // names, NAME=VALUE pairs, a file
    QString port;       // --port PATH
    QString udpHost;    // --udp HOST:PORT
    quint16 udpPort = 0;
    bool json = false;
    bool interactive = false;
    bool dryRun = false;
    bool noVerify = false;
    int timeoutMs = 20000; // --timeout MS: connection and parameter read

    // False with a message for standard error when the line is not usable.
    static bool parse(const QStringList &arguments, CliOptions *out, QString *error);
    static QString help();
};
