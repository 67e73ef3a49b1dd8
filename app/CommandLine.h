#pragma once

#include <QString>
#include <QStringList>

// The program's command line: --help, --version, --port PATH, --udp
// HOST:PORT, --log FILE and --replay FILE. Parsing only; the start-up applies the result.
class CommandLine
{
public:
    // Whether the program runs on after the command line, or prints `text`
    // and leaves with `exitCode`.
    bool run = true;
    int exitCode = 0;
    QString text;
    bool textIsError = false;

    QString port;    // a serial device path, empty when not given
    QString udpHost; // the gimbal's Wi-Fi address, empty when not given
    quint16 udpPort = 0;
    QString logFile;    // the log file instead of the one in the state folder, empty when not given
    QString replayFile; // a session recording to play instead of connecting, empty when not given

    // `arguments` as in QCoreApplication::arguments(), program name first.
    // The application name and version must be set before.
    static CommandLine parse(const QStringList &arguments);
};
