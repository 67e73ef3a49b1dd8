#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Decides from the computer's own addresses whether the gimbal's Wi-Fi network
// is present and which transport it speaks: an address beginning "10.10.10."
// means a stream connection, one beginning "192.168.1" means datagrams.
class NetworkDetection
{
public:
    // One network interface as far as the decision needs it.
    struct InterfaceEntry
    {
        QString name;
        bool up = false;
        bool loopback = false;
        QString hardwareAddress;
        QStringList addresses; // address texts, IPv4 and IPv6 alike
    };

    struct Result
    {
        bool networkFound = false;
        bool useStream = false;
    };

    // The decision over a list of interfaces; pure, for any list.
    static Result detect(const QList<InterfaceEntry> &interfaces);
    // The interfaces of this process's network namespace, from QNetworkInterface.
    static QList<InterfaceEntry> systemInterfaces();
};
