#pragma once

#include <QString>

// Where the links keep their per-user state (last good port, extra ports,
// Wi-Fi address): the native store, apart from the application's INI file.
// Others read it too (the input restore, the virtual gimbal's port registry),
// without pulling in the links themselves.
class LinkStore
{
public:
    static QString organisation() { return QStringLiteral("Korvel"); }
    static QString application() { return QStringLiteral("Ostra"); }
    // Device paths appended to every scan after the system's ports, for devices
    // the system does not list (pseudo-terminals, some USB-serial bridges).
    static QString extraPortsKey() { return QStringLiteral("SerialPort/ExtraPorts"); }
};
