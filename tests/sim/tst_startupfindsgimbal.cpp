// The whole tool, started in-process by its start-up function with its real
// scene, against the ostra-gimbal-sim program on a pseudo-terminal: the
// ordinary search finds the gimbal through the extra-ports setting, all 90
// parameters are read, a checked write is confirmed, the telemetry groups
// fill, and the connection is declared lost when the simulator goes silent
// (told so on its console).

#include "links/SerialLink.h"
#include "session/GimbalSession.h"
#include "support/DesktopRun.h"
#include "support/TestEnv.h"

#include <QSettings>
#include <QtTest>

#include <cstdio>

namespace {

DesktopRun *g_app = nullptr;
GimbalSession *g_session = nullptr;
SerialLink *g_serial = nullptr;

// A parameter's value as the gimbal reported it; NaN before that.
double reported(const char *name)
{
    const GimbalParameter *p = g_session->gimbal()->param(QLatin1String(name));
    return p && p->known() ? double(p->raw()) : qQNaN();
}

QStringList extraPorts()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, SerialLink::settingsOrganisation(),
                    SerialLink::settingsApplication());
    return store.value(SerialLink::extraPortsSettingsKey()).toStringList();
}

} // namespace

class StartupFindsGimbal : public QObject
{
    Q_OBJECT
private slots:
    void connectionDeclared()
    {
        QVERIFY(g_session && g_serial);
        // The search the start-up splash runs (once more, in case the scene has not started it yet).
        g_serial->start_auto_connect();
        QTRY_VERIFY_WITH_TIMEOUT(g_session->isSystemConnected(), 20000);
        QCOMPARE(g_session->gimbal()->modelCode(), 0x3A); // WREN U
        QCOMPARE(g_serial->get_connected_portname(), TestEnv::portNameOf(g_app->gimbalDevice()));
    }
    void allParametersRead()
    {
        QTRY_VERIFY_WITH_TIMEOUT(g_session->paramsReadyToSet(), 15000);
        QCOMPARE(g_session->paramCount(), 90);
        QCOMPARE(reported("SERIAL_NUMBER"), 140.0);
        QCOMPARE(reported("VERSION_X"), 7.0);
        QCOMPARE(reported("VERSION_Y"), 8.0);
        QCOMPARE(g_session->paramValue(2), 40); // PITCH_P default
    }
    void checkedWriteConfirmed()
    {
        QSignalSpy writes(g_session, &GimbalSession::writeParamStatusChanged);
        g_session->sendDataToBoard(QStringLiteral("PITCH_P"), 47.0f, true);
        QTRY_VERIFY_WITH_TIMEOUT(!writes.isEmpty() && writes.last().at(0).toBool(), 5000);
        QCOMPARE(writes.last().at(1).toString(), QString("PITCH_P"));
        QCOMPARE(g_session->paramValue(2), 47);
    }
    void telemetryFilled()
    {
        Gimbal *g = g_session->gimbal();
        QTRY_VERIFY_WITH_TIMEOUT(g->status()->known() && g->mode()->known() && g->attitude()->known()
                                     && g->imu()->known() && g->encoders()->known() && g->battery()->known()
                                     && g->debug()->values().value(0).isValid(),
                                 5000);
    }
    void lostWhenSilent()
    {
        QSignalSpy changed(g_session, &GimbalSession::isSystemConnectedChanged);
        g_app->tellGimbal("silent\n");
        QTRY_VERIFY_WITH_TIMEOUT(!g_session->isSystemConnected(), 8000);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(g_session->gimbalLink(), QString());
    }
};

int main(int argc, char *argv[])
{
    DesktopRun app;
    g_app = &app;
    app.gimbalInOwnProcess = true;
    app.gimbalArguments = QStringList{QStringLiteral("--heartbeat-ms"), QStringLiteral("250")};
    app.autoConnectIntervalMs = 1500;
    app.prepare = [&] {
        g_session = app.session();
        g_serial = app.serial();
        const QStringList extra = extraPorts();
        if (!extra.contains(app.gimbalDevice())) {
            std::fprintf(stderr, "FAIL: %s is not in the extra ports (%s)\n", qPrintable(app.gimbalDevice()),
                         qPrintable(extra.join(' ')));
            return false;
        }
        return true;
    };
    int failures = app.exec(argc, argv, DesktopRun::Point::Started, [&] {
        StartupFindsGimbal test;
        return QTest::qExec(&test, argc, argv);
    });
    const int simCode = app.stopGimbal();
    if (simCode != 0) {
        std::fprintf(stderr, "FAIL: the simulator ended with %d\n", simCode);
        ++failures;
    }
    if (extraPorts().contains(app.gimbalDevice())) {
        std::fprintf(stderr, "FAIL: the simulator left its device in the extra ports\n");
        ++failures;
    }
    return failures;
}

#include "tst_startupfindsgimbal.moc"
