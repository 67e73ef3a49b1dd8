#pragma once

#include <QSerialPort>
#include <QString>

// Turns a serial device that would not open into words a user can act on:
// not allowed (naming the group that owns the device and how to join it),
// held by another program, or gone. Looks at the device only through its
// file attributes and the user's groups; it never opens it.
class PortOpenFailure
{
public:
    enum class Kind {
        None,
        PermissionDenied,
        Busy,
        Gone,
        Other
    };

    struct Result
    {
        Kind kind = Kind::None;
        QString group; // the device's group, for PermissionDenied
        QString text;  // one or two sentences for the screens
    };

    // `path` is the device path ("/dev/ttyUSB0"); `error` and `errorString`
    // are what QSerialPort reported for the failed open.
    static Result explain(const QString &path, QSerialPort::SerialPortError error, const QString &errorString);
};
