/*
 * Brings up a simulated gimbal and joins link and session in both directions, leaving the port
 * closed until a separate call. start() must succeed before open(), which takes its port path from
 * the running simulator.
 */
#pragma once

// The session on the serial link to the virtual gimbal on a pseudo-terminal,
// wired the way the start-up wires them (header only, for the session tests).

#include "links/SerialLink.h"
#include "session/ParameterTable.h"
#include "session/GimbalSession.h"
#include "sim/GimbalSimulator.h"

#include <QtTest>

// Members are destroyed in reverse order, so the link goes first and the simulator last.
struct SimSession
{
    GimbalSimulator sim;
    GimbalSession session;
    SerialLink serial;

    bool start(const QString &model)
    {
        SimConfig c;
        if (!GimbalModel::find(model, &c.model))
            return false;
        c.serial = true;
        c.timing.heartbeatMs = 100;
        c.timing.paramPaceMs = 1;
        QString error;
        if (!sim.start(c, &error)) {
            qWarning("simulator: %s", qPrintable(error));
            return false;
        }
        // Made once per successful start(); a second one would duplicate these connections and
        // deliver the same bytes twice.
        QObject::connect(&serial, &SerialLink::mavlink_data_ready, &session,
                         &GimbalSession::processProtocolMessageReceived);
        QObject::connect(&session, &GimbalSession::messageReadyToSendToLink, &serial,
                         &SerialLink::send_message_to_comport);
        QObject::connect(&session, &GimbalSession::isMavlinkV1ProtocolChanged, &serial,
                         &SerialLink::changeBaudrateForMavlinkV1);
        QObject::connect(&serial, &SerialLink::hardwareConnected, &session, &GimbalSession::requestHeartbeatStream);
        return true;
    }

    bool open()
    {
        serial.set_portname(sim.serialPath());
        serial.openSerialPort(false);
        return serial.get_serial_status();
    }

    // Reads the simulator's own value, not the session's copy; the name's index is passed on
    // unchecked.
    float held(const char *name) { return sim.gimbal()->parameters().value(ParameterTable::indexOf(name)); }
};
