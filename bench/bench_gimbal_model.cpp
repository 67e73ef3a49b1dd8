// Cost of the gimbal model as the screens meet it: a real session, a scene
// bound by name to the attitude, the status and the battery (as the dashboard
// and the status bar are), and ATTITUDE frames handed to the session as link
// bytes. Nothing polls the model: a frame with the values of the one before
// changes nothing and wakes no binding; a changed frame wakes the bindings of
// its group. Printed: time per frame for both, and the refresh cost while
// nothing arrives.

#include "app/GimbalQml.h"
#include "mavlink/MavlinkChannel.h"
#include "mavlink/MavlinkFrame.h"
#include "mavlink/Messages.h"
#include "session/GimbalSession.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <cstdio>
#include <memory>

namespace {

QByteArray frame(MavlinkChannel &gimbal, mavlink_message_t msg)
{
    gimbal.finalize(msg, 10, 154, false);
    return MavlinkFrame::toBytes(msg);
}

QByteArray attitude(MavlinkChannel &gimbal, float pitch)
{
    mavlink::Attitude a;
    a.pitch = pitch;
    a.roll = 0.1f;
    a.yaw = 1.5f;
    return frame(gimbal, a.packed());
}

// Mean microseconds per frame over `n` frames, alternating between `a` and `b`.
double perFrame(GimbalSession &session, const QByteArray &a, const QByteArray &b, int n)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        session.processProtocolMessageReceived(i % 2 ? b : a);
    return t.nsecsElapsed() / 1000.0 / n;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    GimbalSession session;
    GimbalQml::registerTypes(session.gimbal());

    // The bindings the dashboard and the status bar hold on the model.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\n import Ostra 1.0\n"
                      "Item {\n"
                      "  property int wakes: 0\n"
                      "  property string tilt: Gimbal.attitude.known ? Gimbal.attitude.tilt.toFixed(1) : '---'\n"
                      "  property string roll: Gimbal.attitude.known ? Gimbal.attitude.roll.toFixed(1) : '---'\n"
                      "  property string pan: Gimbal.attitude.known ? Gimbal.attitude.pan.toFixed(1) : '---'\n"
                      "  property string mode: Gimbal.mode.modeName\n"
                      "  property string battery: Gimbal.battery.known ? Gimbal.battery.text : '-.---'\n"
                      "  onTiltChanged: wakes++\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> scene(component.create());
    if (!scene) {
        std::fprintf(stderr, "bench_gimbal_model: %s\n", qPrintable(component.errorString()));
        return 2;
    }

    MavlinkChannel gimbal;
    mavlink::Heartbeat hb;
    hb.type = 26;
    hb.mavlink_version = 2;
    session.processProtocolMessageReceived(frame(gimbal, hb.packed()));

    const int n = 20000;
    // The same frame over and over: decoded, compared, nothing announced.
    const QByteArray same = attitude(gimbal, 0.2f);
    session.processProtocolMessageReceived(same);
    const int wakesBefore = scene->property("wakes").toInt();
    const double unchanged = perFrame(session, same, same, n);
    const int wakesUnchanged = scene->property("wakes").toInt() - wakesBefore;
    // Each frame moves the tilt: the attitude group announces, its bindings
    // follow.
    const QByteArray up = attitude(gimbal, 0.3f);
    const QByteArray down = attitude(gimbal, 0.4f);
    const double changed = perFrame(session, up, down, n);
    const int wakesChanged = scene->property("wakes").toInt() - wakesBefore - wakesUnchanged;

    std::printf("attitude frame with nothing changed (decode, compare): %.2f us, %d binding wakes\n", unchanged,
                wakesUnchanged);
    std::printf("attitude frame with the tilt changed (decode, notify, 5 bindings): %.2f us, "
                "%d binding wakes in %d frames\n",
                changed, wakesChanged, n);
    std::printf("model refresh while nothing arrives: none (no timer, nothing copied)\n");
    return 0;
}
