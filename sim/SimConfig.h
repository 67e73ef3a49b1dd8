#pragma once

#include "sim/FaultPlan.h"
#include "sim/GimbalModel.h"
#include "sim/VirtualGimbal.h"

#include <QHostAddress>
#include <QString>

// Everything the virtual gimbal is started with.
struct SimConfig
{
    GimbalModel model;
    GimbalTiming timing;
    FaultPlan faults;

    bool serial = false;
    bool registerExtraPort = false;
    // A fixed path (symbolic link) for the pseudo-terminal, so that a gimbal
    // started again shows up on the same device, as a USB adapter would.
    QString serialLink;
    int bootloaderQuietMs = 200;
    bool startInBootloader = false;

    bool udp = false;
    QHostAddress udpAddress = QHostAddress(QStringLiteral("127.0.0.2"));
    quint16 udpPort = 14564;
    QHostAddress udpPeerAddress;
    quint16 udpPeerPort = 0;

    bool tcp = false;
    QHostAddress tcpAddress = QHostAddress::LocalHost;
    quint16 tcpPort = 14564;

    bool camera = false;
    quint8 cameraSystemId = 1;
    int componentId = -1; // -1: from GIMBAL_COMPID (171 when the camera is on)

    bool joyAxisRequest = false;
    QString statePath;
    QString logPath;
    bool echoLog = false;

    int silentAfterMs = -1;
    int closeAfterMs = -1;
};
