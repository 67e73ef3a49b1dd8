#pragma once

#include <QString>
#include <QStringList>

// The command line of ostra-cli, checked: a command with its arguments and
// the options that apply to every command. Options take "--opt VALUE" or
// "--opt=VALUE" anywhere on the line; after "--" every word is an argument.
struct CliOptions
{
    enum Exit {
        Done = 0,
        Failed = 1,
        Usage = 2,
        NoGimbal = 3
    };

    enum class Verbosity {
        Quiet,  // results and errors only
        Normal, // plus progress and notes
        Verbose // plus every step
    };

    QString command;    // ports, info, params, flash, log, help, version
    QString subcommand; // params: get, set, save, load, diff
    QStringList args;   // names, NAME=VALUE pairs, files
    QString port;       // --port PATH
    QString udpHost;    // --udp HOST:PORT
    quint16 udpPort = 0;
    int udpLocalPort = 0; // --udp-local-port N: 0 any free port
    bool all = false;     // --all: every gimbal that answers
    bool json = false;
    bool interactive = false;
    bool dryRun = false;
    bool noVerify = false;
    bool bootloader = false; // flash: the device answers only its bootloader
    QString readBack;        // flash --read-back FILE: the flash as read after writing
    QString format;          // params save: profile or param; empty: by the file name
    Verbosity verbosity = Verbosity::Normal;
    int timeoutMs = 20000; // --timeout MS: each wait for the gimbal
    int seconds = 0;       // log --seconds N: 0 until interrupted or the gimbal is lost

    // The commands that talk to exactly one gimbal (all but ports and help).
    bool needsOneGimbal() const;
    // The file argument that stands for standard input or output.
    static bool isStdio(const QString &path) { return path == QLatin1String("-"); }

    // False with a message for standard error when the line is not usable;
    // `json` tells whether --json was on the line, so the message can be JSON too.
    static bool parse(const QStringList &arguments, CliOptions *out, QString *error, bool *json = nullptr);
    static QString help();
    static QString version();
};
