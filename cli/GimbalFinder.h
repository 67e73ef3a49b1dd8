#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

// Which serial devices hold a gimbal: every candidate port probed at once,
// each by an ostra-cli process of its own, so a silent port costs its probe
// bound once rather than once per port.
class GimbalFinder
{
public:
    struct Port
    {
        QString port;
        bool gimbal = false;
        QJsonObject entry; // what `ports` shows for it: identity, or why it did not open
        QString failure;   // why the device would not open; empty when it did
    };

    // `probeMs`: how long each port may take to send a heartbeat.
    static QVector<Port> probe(const QStringList &ports, int probeMs);
    static QVector<Port> gimbals(const QVector<Port> &ports);
    // "PORT (unique id ID)" for each, comma separated.
    static QString describe(const QVector<Port> &ports);
};
