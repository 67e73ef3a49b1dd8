#pragma once

// Shared set-up of the virtual gimbal tests: a fast-timed simulator and a
// client that speaks to it the way the tool does (header only; included by
// the tests of this folder).

#include "support/GimbalTestClient.h"
#include "mavlink/Messages.h"
#include "sim/GimbalSimulator.h"

#include <QtTest>
#include <memory>

namespace simtest {

inline SimConfig fastConfig(const QString &model = QStringLiteral("wren-u"))
{
    SimConfig c;
    GimbalModel::find(model, &c.model);
    c.serial = true;
    c.timing.heartbeatMs = 100;
    c.timing.rebootMs = 300;
    c.timing.paramPaceMs = 1;
    c.timing.stepMs = 60;
    c.timing.motorCalibMs = 250;
    c.timing.homeSearchMs = 250;
    c.timing.autoTuneMs = 250;
    return c;
}

// Simulator plus a client on its serial device (or on UDP/TCP when the
// configuration has only those).
struct Rig
{
    GimbalSimulator sim;
    GimbalTestClient client;
    quint8 targetSystem = 0;
    quint8 targetComponent = 154;

    bool start(const SimConfig &config)
    {
        QString error;
        if (!sim.start(config, &error)) {
            qWarning("simulator: %s", qPrintable(error));
            return false;
        }
        bool ok = false;
        if (sim.serial())
            ok = client.openSerial(sim.serialPath());
        else if (sim.udp())
            ok = client.openUdp(sim.udp()->localAddress(), sim.udp()->localPort());
        else if (sim.tcp())
            ok = client.openTcp(config.tcpAddress, sim.tcp()->localPort());
        // Address it like the tool: fixed addressing for version 1 and the
        // models 12 and 108 (own id as target), learned addressing otherwise.
        const GimbalModel &m = config.model;
        if (m.fixedAddressing()) {
            client.setIdentity(10, 250);
            targetSystem = 10;
        } else if (m.version1) {
            targetSystem = 240;
        } else {
            targetSystem = m.systemId;
        }
        targetComponent = 154;
        client.setVersion1(m.version1);
        return ok;
    }

    void requestStream(int id, int intervalMs, bool start = true)
    {
        mavlink::RequestDataStream r;
        r.req_stream_id = uint8_t(id);
        r.req_message_rate = uint16_t(intervalMs);
        r.start_stop = start ? 1 : 0;
        r.target_system = targetSystem;
        r.target_component = targetComponent;
        client.send(r.packed());
    }

    void requestList()
    {
        mavlink::ParamRequestList r;
        r.target_system = targetSystem;
        r.target_component = targetComponent;
        client.send(r.packed());
    }

    void requestParam(int index, const QByteArray &name = QByteArray())
    {
        mavlink::ParamRequestRead r;
        r.param_index = int16_t(index);
        mavlink::setText(r.param_id, name);
        r.target_system = targetSystem;
        r.target_component = targetComponent;
        client.send(r.packed());
    }

    void setParam(const QByteArray &name, float value)
    {
        mavlink::ParamSet r;
        r.param_value = value;
        mavlink::setText(r.param_id, name);
        r.param_type = 4;
        r.target_system = targetSystem;
        r.target_component = targetComponent;
        client.send(r.packed());
    }

    void command(int command, float p1 = 0, float p2 = 0, float p3 = 0, float p4 = 0, float p7 = 0,
                 quint8 confirmation = 0)
    {
        mavlink::CommandLong r;
        r.command = uint16_t(command);
        r.param1 = p1;
        r.param2 = p2;
        r.param3 = p3;
        r.param4 = p4;
        r.param7 = p7;
        r.confirmation = confirmation;
        r.target_system = targetSystem;
        r.target_component = targetComponent;
        client.send(r.packed());
    }

    // The parameter value of index as the gimbal answers it, or NaN.
    float readParam(int index, int timeoutMs = 2000)
    {
        const int from = client.count();
        requestParam(index);
        const int at = client.waitFor(
            [index](const mavlink_message_t &m) {
                return m.msgid == 22 && mavlink::ParamValue::unpack(m).param_index == index;
            },
            timeoutMs, from);
        return at < 0 ? std::numeric_limits<float>::quiet_NaN()
                      : mavlink::ParamValue::unpack(client.at(at)).param_value;
    }

    // Waits for a SYS_STATUS matching the predicate on (status flags, calibration code).
    int waitStatus(const std::function<bool(quint16, quint32)> &match, int timeoutMs, int from = -1)
    {
        return client.waitFor(
            [&match](const mavlink_message_t &m) {
                if (m.msgid != 1)
                    return false;
                const auto s = mavlink::SysStatus::unpack(m);
                return match(s.errors_count1, s.onboard_control_sensors_health);
            },
            timeoutMs, from < 0 ? client.count() : from);
    }
};

} // namespace simtest
