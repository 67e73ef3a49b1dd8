/*
 * Produces a recording by wiring a session, a serial link and a recorder to the simulator, then
 * reads recordings back without the session. make runs a fixed script in which each stage waits
 * for a condition, and a stage that times out ends the run with its reason in the result's error.
 * attitudes decodes the file with its own parser into a list in file order, and attitudeAt looks
 * up a moment in that list, so a replay can be compared with values that never passed through the
 * session.
 */
#include "support/RecordedSession.h"

#include "links/SerialLink.h"
#include "mavlink/MavlinkChannel.h"
#include "mavlink/Messages.h"
#include "mavlink/TlogReader.h"
#include "session/ParameterTable.h"
#include "session/SessionRecorder.h"
#include "session/GimbalSession.h"
#include "sim/GimbalSimulator.h"
#include "support/UiDriver.h"

#include <QSignalSpy>

#include <cmath>

namespace RecordedSession {

namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

// Asks the simulator's own motion model, not the telemetry. The bound is strict: for a set-point
// of 20, 19.5 counts as settled and 21.0 does not.
bool settledAt(GimbalSimulator &sim, double tilt)
{
    return std::abs(sim.gimbal()->motion().angle(MotionModel::Tilt) - tilt) < 1.0;
}

} // namespace

Result make(const QString &folder, int firstTilt, int secondTilt)
{
    Result r;
    SimConfig c;
    c.serial = true;
    c.timing.heartbeatMs = 200;
    GimbalSimulator sim;
    if (!sim.start(c, &r.error))
        return r;
    {
        // The inner scope destroys recorder, link and session before the simulator stops. An early
        // return keeps the same order, because the simulator is declared outside.
        GimbalSession session;
        SerialLink serial;
        SessionRecorder recorder(&session);
        recorder.setFolder(folder);
        // The signals are connected before the port opens, so nothing sent during opening is
        // missed.
        QObject::connect(&serial, &SerialLink::mavlink_data_ready, &session,
                         &GimbalSession::processProtocolMessageReceived);
        QObject::connect(&session, &GimbalSession::messageReadyToSendToLink, &serial,
                         &SerialLink::send_message_to_comport);
        QObject::connect(&session, &GimbalSession::isMavlinkV1ProtocolChanged, &serial,
                         &SerialLink::changeBaudrateForMavlinkV1);
        QObject::connect(&serial, &SerialLink::hardwareConnected, &session, &GimbalSession::requestHeartbeatStream);
        // A spy only counts signals emitted after it is made, so it has to exist before the
        // recording can end.
        QSignalSpy finished(&recorder, &SessionRecorder::recordingFinished);

        serial.set_portname(sim.serialPath());
        serial.openSerialPort(false);
        const auto fail = [&r](const char *why) {
            r.error = QString::fromLatin1(why);
            return r;
        };
        if (!UiDriver::waitFor([&] { return recorder.recording() && session.paramsReadyToSet(); }, 20000))
            return fail("the gimbal was not read");
        if (!UiDriver::waitFor([&] { return !session.gimbal()->uniqueId().isEmpty(); }, 10000))
            return fail("the gimbal's unique id never came");
        r.uniqueId = session.gimbal()->uniqueId();
        GimbalParameter *stiffness = session.gimbal()->param(QStringLiteral("PITCH_P"));
        r.stiffnessBefore = float(stiffness->value().toDouble());
        // The offset makes the new value differ from the one just read, so the old value cannot
        // pass for a confirmation: 19 would be written as 26.
        r.writtenStiffness = r.stiffnessBefore + 7;
        stiffness->write(r.writtenStiffness);
        if (!UiDriver::waitFor(
                [&] {
                    return stiffness->state() == GimbalParameter::InStep
                        && stiffness->value().toDouble() == double(r.writtenStiffness);
                },
                10000))
            return fail("the stiffness write was not confirmed");
        for (int tilt : {firstTilt, secondTilt}) {
            session.send_control_command(tilt, 0, 0);
            // Two waits per set-point: first the simulated gimbal gets there, then the session's
            // telemetry has to show it in eight changes.
            if (!UiDriver::waitFor([&] { return settledAt(sim, tilt); }, 10000))
                return fail("the tilt never reached its set-point");
            // Several attitude frames at the set-point, so a replay shows it a while.
            int atSetPoint = 0;
            const QMetaObject::Connection counting = QObject::connect(
                session.gimbal()->attitude(), &AttitudeTelemetry::changed, [&] {
                    if (std::abs(session.gimbal()->attitude()->tilt() - tilt) < 1.0)
                        ++atSetPoint;
                });
            const bool held = UiDriver::waitFor([&] { return atSetPoint >= 8; }, 10000);
            // The lambda holds references to this iteration's locals, so it is disconnected before
            // they go, on the failing path too.
            QObject::disconnect(counting);
            if (!held)
                return fail("the tool never showed the tilt at its set-point");
        }
        // The silence is what ends the recording; the link stays open until the recorder has
        // reported its file.
        sim.setSilent(true);
        if (!UiDriver::waitFor([&] { return finished.count() > 0; }, 15000))
            return fail("the recording never ended");
        r.path = finished.first().at(0).toString();
        serial.closeSerialPort();
    }
    sim.stop();
    return r;
}

QVector<Attitude> attitudes(const QString &path)
{
    QVector<Attitude> out;
    TlogReader log;
    if (!log.open(path))
        return out;
    for (int i = 0; i < log.count(); ++i) {
        // A fresh channel for each record keeps parser state from leaking from one frame into the
        // next.
        MavlinkChannel channel;
        channel.parse(reinterpret_cast<const uint8_t *>(log.frameData(i)), std::size_t(log.record(i).length),
                      [&](const mavlink_message_t &m) {
                          if (m.msgid != mavlink::Attitude::kId || m.compid != 154)
                              return;
                          const auto a = mavlink::Attitude::unpack(m);
                          // Times count from the log's first frame of any kind, so the first
                          // attitude may start above zero: 5250000 in a log starting at 5000000
                          // becomes 250000.
                          out.append({qint64(log.record(i).timeUs - log.firstTimeUs()), a.pitch * kRadToDeg,
                                      a.roll * kRadToDeg, a.yaw * kRadToDeg});
                      });
    }
    return out;
}

// Needs entries in ascending time, since the loop stops at the first later one. With entries at 0,
// 100 and 200, a query for 150 gives the one at 100. An empty list gives a default Attitude, all
// zeros.
Attitude attitudeAt(const QVector<Attitude> &all, qint64 atUs)
{
    Attitude found = all.value(0);
    for (const Attitude &a : all) {
        if (a.atUs > atUs)
            break;
        found = a;
    }
    return found;
}

} // namespace RecordedSession
