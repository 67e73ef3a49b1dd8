#pragma once

#include <QString>
#include <QStringList>

// The tool's list of extra serial devices (pseudo-terminals and bridges the
// system does not list): native settings of Korvel/Ostra, group "SerialPort",
// key "ExtraPorts", a list of device paths.
class ExtraPortRegistry
{
public:
    static QStringList ports();
    // Adds the path once; false when the settings could not be written.
    static bool add(const QString &path);
    static bool remove(const QString &path);
};
