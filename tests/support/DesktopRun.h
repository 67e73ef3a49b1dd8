#pragma once

#include "app/Startup.h"
#include "sim/GimbalSimulator.h"

#include <QList>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <memory>

class QQmlApplicationEngine;
class UiDriver;
class GimbalSession;
class SerialLink;

// The real application, in-process and offscreen, with the virtual gimbal on
// a pseudo-terminal that the serial scan finds: the start every end-to-end
// test and benchmark of the window shares.
//
//     DesktopRun app;
//     app.gimbal.timing.stepMs = 300;                  // before exec()
//     return app.exec(argc, argv, DesktopRun::Point::Started, [&] {
//         MyTest test;                                 // reads app.session(), app.sim()
//         return QTest::qExec(&test, argc, argv);
//     });
class DesktopRun
{
public:
    // Where a run is when the tests begin, each one on the user's way after
    // the one before it.
    enum class Point {
        Started,        // scene loaded, the search splash up
        Found,          // the splash has ended with the gimbal found
        Connected,      // CONNECT pressed on the device screen: the dashboard is open
        ParametersReady // and every parameter has loaded
    };

    DesktopRun();
    ~DesktopRun();

    // The in-process gimbal (its state and receive log are the tests' oracle).
    SimConfig gimbal;
    // How the tool reaches it: found by the serial scan (its pseudo-terminal
    // listed in the extra ports), or over UDP on loopback, the Wi-Fi link
    // pointed at it as the --udp option does.
    enum class Link {
        Serial,
        Udp
    };
    Link link = Link::Serial;
    // False for runs that bring their own devices, or none.
    bool withGimbal = true;
    // Or ostra-gimbal-sim in a process of its own, as a user meets it
    // (benchmarks); these arguments follow "--serial --register-extra-port".
    bool gimbalInOwnProcess = false;
    QStringList gimbalArguments;
    // Time the serial scan gives each port. The system's ports come first and
    // stay silent here; a shorter time keeps the search quick.
    int autoConnectIntervalMs = 2500;
    // Passed to the start-up function as they are (its beforeExec is this fixture's).
    StartupHooks hooks;
    // Runs once the gimbal is up, before the wait for the point: local servers,
    // settings, changes to the gimbal. Returning false fails the run.
    std::function<bool()> prepare;

    // Starts the application and the gimbal, waits for `point`, runs `tests`
    // inside the event loop and then quits, unless the tests closed the window
    // themselves (closeRequested). Returns 0 when the start, the wait, the
    // tests (their return value counts failures) and the exit all went well.
    int exec(int argc, char *argv[], Point point, const std::function<int()> &tests);

    QQmlApplicationEngine *engine() const { return m_engine; }
    const QList<QObject *> &backend() const { return m_backend; }
    template <class T> T *find() const
    {
        for (QObject *o : m_backend)
            if (auto *t = qobject_cast<T *>(o))
                return t;
        return nullptr;
    }
    GimbalSession *session() const;
    SerialLink *serial() const;
    GimbalSimulator *sim() const { return m_sim.get(); }
    // Hands the in-process gimbal to tests that stop and replace it themselves.
    std::unique_ptr<GimbalSimulator> takeSim() { return std::move(m_sim); }
    QProcess &gimbalProcess() { return m_process; }
    // The gimbal's serial device (either kind of gimbal), once it is up.
    QString gimbalDevice() const;
    // A line for the console of the gimbal's own process ("silent\n").
    void tellGimbal(const QByteArray &line);
    // Stops the gimbal; the exit code of its own process (-1 when it did not
    // end by itself on the stop signal), 0 for the in-process one.
    int stopGimbal();
    // The start-up function's return value, once exec() has returned.
    int exitCode() const { return m_exitCode; }

    // Tests that close the window themselves say so; the run then ends with
    // their close instead of a quit from the fixture.
    bool closeRequested = false;

    // The user's way to `point` from wherever the window is on it: the splash
    // ends with a gimbal found, the device screen offers it, CONNECT opens the
    // dashboard, the parameters load. False when a step did not come.
    static bool reach(UiDriver &ui, Point point);

private:
    bool startGimbal();
    void printLogTail() const;

    QQmlApplicationEngine *m_engine = nullptr;
    QList<QObject *> m_backend;
    std::unique_ptr<GimbalSimulator> m_sim;
    QProcess m_process;
    QString m_processDevice;
    QString m_logPath;
    int m_exitCode = -1;
};
