// The whole tool, started in-process by its start-up function with its real
// scene, against the ostra-gimbal-sim program on a pseudo-terminal: the
// ordinary search finds the gimbal through the extra-ports setting, all 90
// parameters are read, a checked write is confirmed, the telemetry groups
// fill, and the connection is declared lost when the simulator goes silent
// (told so on its console).

#include "app/Startup.h"
#include "links/SerialLink.h"
#include "session/GimbalSession.h"
#include "support/TestEnv.h"

#include <QQmlApplicationEngine>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The simulator program, with a pipe to its console and one from its output.
struct SimProcess
{
    pid_t pid = -1;
    int console = -1;
    FILE *output = nullptr;
    QString device;

    bool start()
    {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const QByteArray program = OSTRA_BINARY_DIR "/ostra-gimbal-sim";
        char *argv[] = {const_cast<char *>(program.constData()),
                        const_cast<char *>("--serial"),
                        const_cast<char *>("--register-extra-port"),
                        const_cast<char *>("--heartbeat-ms"),
                        const_cast<char *>("250"),
                        nullptr};
        const int rc = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        console = in[1];
        output = ::fdopen(out[0], "r");
        if (rc != 0 || !output)
            return false;
        char line[512];
        while (std::fgets(line, sizeof line, output)) {
            const QString text = QString::fromLocal8Bit(line).trimmed();
            if (text.startsWith(QLatin1String("serial: "))) {
                device = text.mid(8).section(QLatin1Char(' '), 0, 0);
                return true;
            }
        }
        return false;
    }
    void command(const char *text)
    {
        const ssize_t n = ::write(console, text, std::strlen(text));
        Q_UNUSED(n);
    }
    int stop()
    {
        if (pid <= 0)
            return -1;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        if (output)
            std::fclose(output);
        ::close(console);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

SimProcess g_sim;
GimbalSession *g_session = nullptr;
SerialLink *g_serial = nullptr;

// A parameter's value as the gimbal reported it; NaN before that.
double reported(const char *name)
{
    const GimbalParameter *p = g_session->gimbal()->param(QLatin1String(name));
    return p && p->known() ? double(p->raw()) : qQNaN();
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
        QCOMPARE(g_serial->get_connected_portname(), TestEnv::portNameOf(g_sim.device));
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
        g_sim.command("silent\n");
        QTRY_VERIFY_WITH_TIMEOUT(!g_session->isSystemConnected(), 8000);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(g_session->gimbalLink(), QString());
    }
};

int main(int argc, char *argv[])
{
    if (!g_sim.start()) {
        std::fprintf(stderr, "FAIL: the simulator program did not start\n");
        return 1;
    }
    {
        // The port that carried the gimbal last time is tried first (the scan
        // would otherwise spend a step on each of the machine's own ports).
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, SerialLink::settingsOrganisation(),
                        SerialLink::settingsApplication());
        store.setValue(QStringLiteral("SerialPort/Portname"), TestEnv::portNameOf(g_sim.device));
        const QStringList extra = store.value(SerialLink::extraPortsSettingsKey()).toStringList();
        if (!extra.contains(g_sim.device)) {
            std::fprintf(stderr, "FAIL: %s is not in the extra ports (%s)\n", qPrintable(g_sim.device),
                         qPrintable(extra.join(' ')));
            g_sim.stop();
            return 1;
        }
    }

    int checks = 1;
    StartupHooks hooks;
    hooks.beforeExec = [&](QQmlApplicationEngine &, const QList<QObject *> &backend) {
        for (QObject *o : backend) {
            if (auto *s = qobject_cast<GimbalSession *>(o))
                g_session = s;
            if (auto *p = qobject_cast<SerialLink *>(o))
                g_serial = p;
        }
        if (g_serial)
            g_serial->setAutoConnectInterval(1500);
        QTimer::singleShot(0, [&] {
            StartupFindsGimbal test;
            checks = QTest::qExec(&test, argc, argv);
            QCoreApplication::exit(0);
        });
    };
    const int code = runOstraDesktop(argc, argv, hooks);
    const int simCode = g_sim.stop();
    int failures = checks + (code != 0 ? 1 : 0);
    if (simCode != 0) {
        std::fprintf(stderr, "FAIL: the simulator ended with %d\n", simCode);
        ++failures;
    }
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, SerialLink::settingsOrganisation(),
                    SerialLink::settingsApplication());
    if (store.value(SerialLink::extraPortsSettingsKey()).toStringList().contains(g_sim.device)) {
        std::fprintf(stderr, "FAIL: the simulator left its device in the extra ports\n");
        ++failures;
    }
    return failures;
}

#include "tst_startupfindsgimbal.moc"
