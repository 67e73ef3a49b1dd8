#pragma once

#include <QStringList>
#include <functional>

class QQmlApplicationEngine;
class QObject;

// What a caller (the tests) can observe of one run of the start-up function.
struct StartupHooks
{
    // Called after the scene is loaded and the objects are wired, just before
    // the event loop starts. The backend objects are in creation order.
    std::function<void(QQmlApplicationEngine &engine, const QList<QObject *> &backend)> beforeExec;
    // Receives "create:<class>" and "destroy:<class>" entries as they happen.
    QStringList *trace = nullptr;
    // Scene to load instead of the compiled-in main scene.
    QString sceneUrl;
    // Reads the program's options from argv (the program itself; tests pass
    // arguments of their own).
    bool commandLine = false;
    // The caller ends the process as soon as this returns (the program itself):
    // what only frees memory is left to that end. Everything that keeps data
    // (settings, recordings, the log, the ports) is closed regardless.
    bool processEndsAfter = false;
};

// The application's entry point: builds, publishes and wires the backend,
// runs the event loop and tears everything down again. Returns the loop's exit code.
int runOstraDesktop(int argc, char *argv[], const StartupHooks &hooks = {});
