#include "app/Startup.h"

#include "app/CurvePlot.h"
#include "app/DeferredQuit.h"
#include "app/GimbalQml.h"
#include "app/LogFile.h"
#include "core/SupportLog.h"
#include "app/RendererChoice.h"
#include "app/CommandLine.h"
#include "app/CoveredWindowGate.h"
#include "app/SignalCloser.h"
#include "app/SweepChart.h"
#include "app/Wiring.h"
#include "firmware/AutoUpdate.h"
#include "firmware/FirmwareList.h"
#include "firmware/IntelHex2ArrayConverter.h"
#include "firmware/ModuleFirmwareUpdater.h"
#include "firmware/ModuleUpgradeController.h"
#include "firmware/UpgradeController.h"
#include "firmware/BootloaderFlasher.h"
#include "firmware/ModuleImageFile.h"
#include "links/ReconnectPolicy.h"
#include "links/WifiLink.h"
#include "links/SerialLink.h"
#include "playback/MotionRecordStore.h"
#include "profiles/DefaultProfileDownloader.h"
#include "profiles/DownloadManager.h"
#include "profiles/ExportSettings.h"
#include "profiles/CloudProfileClient.h"
#include "profiles/ProfileStore.h"
#include "session/SessionRecorder.h"
#include "session/SessionReplay.h"
#include "session/GimbalSession.h"
#include "settings/RecordingSettings.h"
#include "settings/ServiceAddresses.h"
#include "settings/UserSettings.h"
#include "profiles/CloudProfilesController.h"
#include "session/Gimbal.h"
#include "profiles/ProfileLoadController.h"
#include "update/AppUpdateController.h"
#include "update/appUpdate.h"

#include <QApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSettings>
#include <QUrl>
#include <QWindow>

#include <cstdio>
#include <memory>
#include <utility>

namespace {

QVariant obj(QObject *o)
{
    return QVariant::fromValue(o);
}

// The backend objects of one run. Creation order is the order of the
// create() calls below; destruction runs in reverse.
struct Backend
{
    WifiLink *socket = nullptr;
    GimbalSession *session = nullptr;
    ProfileStore *profileManager = nullptr;
    DownloadManager *download = nullptr;
    BootloaderFlasher *updateFw = nullptr;
    IntelHex2ArrayConverter *intelHex = nullptr;
    SerialLink *serial = nullptr;
    CloudProfileClient *cloudProfile = nullptr;
    MotionRecordStore *playback = nullptr;
    ExportSettings *exportSetting = nullptr;
    AutoUpdate *autoUpdate = nullptr;
    UserSettings *userSetting = nullptr;
    DefaultProfileDownloader *defaultProfiles = nullptr;
    appUpdate *appUpdater = nullptr;
    FirmwareList *firmwareList = nullptr;
    ModuleImageFile *binaryFile = nullptr;
    ModuleFirmwareUpdater *cameraUpdater = nullptr;

    QList<QObject *> ordered;
    QStringList names;
    QStringList *trace = nullptr;

    template <typename T> T *create(const char *className)
    {
        T *object = new T();
        ordered.append(object);
        names.append(QString::fromLatin1(className));
        if (trace)
            trace->append(QStringLiteral("create:") + QLatin1String(className));
        return object;
    }

    void destroyAll()
    {
        while (!ordered.isEmpty()) {
            QObject *object = ordered.takeLast();
            const QString name = names.takeLast();
            delete object;
            if (trace)
                trace->append(QStringLiteral("destroy:") + name);
        }
    }
};

void createBackend(Backend &b)
{
    b.socket = b.create<WifiLink>("WifiLink");
    b.session = b.create<GimbalSession>("GimbalSession");
    b.profileManager = b.create<ProfileStore>("ProfileStore");
    b.download = b.create<DownloadManager>("DownloadManager");
    b.updateFw = b.create<BootloaderFlasher>("BootloaderFlasher");
    b.intelHex = b.create<IntelHex2ArrayConverter>("IntelHex2ArrayConverter");
    b.serial = b.create<SerialLink>("SerialLink");
    b.cloudProfile = b.create<CloudProfileClient>("CloudProfileClient");
    b.playback = b.create<MotionRecordStore>("MotionRecordStore");
    b.exportSetting = b.create<ExportSettings>("ExportSettings");
    b.autoUpdate = b.create<AutoUpdate>("AutoUpdate");
    b.userSetting = b.create<UserSettings>("UserSettings");
    b.defaultProfiles = b.create<DefaultProfileDownloader>("DefaultProfileDownloader");
    b.appUpdater = b.create<appUpdate>("appUpdate");
    b.firmwareList = b.create<FirmwareList>("FirmwareList");
    b.binaryFile = b.create<ModuleImageFile>("ModuleImageFile");
    b.cameraUpdater = b.create<ModuleFirmwareUpdater>("ModuleFirmwareUpdater");
}

// Context names, in the order they are set:
// app_version, socketConnection, gimbalSession, profileManager, profileRef,
// serialConnection, updateFirmware, exportSetting, intelhexConverter, autoUpdate,
// cloud_profile, motionRecords, userSettings, defaultProfiles, appUpdate,
// firmwareList, moduleUpdater, qt_debug.
void publishBackend(const Backend &b, QQmlContext *ctx)
{
    const QList<QPair<const char *, QVariant>> table = {
        {"app_version", QVariant(QCoreApplication::applicationVersion())},
        {"socketConnection", obj(b.socket)},
        {"gimbalSession", obj(b.session)},
        {"profileManager", obj(b.profileManager)},
        {"profileRef", obj(b.download)},
        {"serialConnection", obj(b.serial)},
        {"updateFirmware", obj(b.updateFw)},
        {"exportSetting", obj(b.exportSetting)},
        {"intelhexConverter", obj(b.intelHex)},
        {"autoUpdate", obj(b.autoUpdate)},
        {"cloud_profile", obj(b.cloudProfile)},
        {"motionRecords", obj(b.playback)},
        {"userSettings", obj(b.userSetting)},
        {"defaultProfiles", obj(b.defaultProfiles)},
        {"appUpdate", obj(b.appUpdater)},
        {"firmwareList", obj(b.firmwareList)},
        {"moduleUpdater", obj(b.cameraUpdater)},
        {"qt_debug", QVariant(false)},
    };
    for (const auto &entry : table)
        ctx->setContextProperty(QString::fromLatin1(entry.first), entry.second);
}

// Runs after the scene is loaded, so nothing the scene does while it is
// created reaches another backend object.
void wireBackend(const Backend &b)
{
    Wiring::wifiLinkToSession(b.socket, b.session, b.profileManager, b.download);
    Wiring::serialLinkToFlasher(b.serial, b.updateFw);
    Wiring::serialLinkToSession(b.serial, b.session);
    Wiring::hexConverterToSession(b.intelHex, b.session);
    // The camera module updater's two connections come last.
    Wiring::serialLinkToModuleUpdater(b.serial, b.cameraUpdater);
    Wiring::moduleUpdaterToSession(b.session, b.cameraUpdater);
}

} // namespace

// The gimbal's side of the support log: connections, model and firmware, flashing.
void logSessionEvents(const Backend &b)
{
    GimbalSession *session = b.session;
    QObject::connect(session, &GimbalSession::isSystemConnectedChanged, session, [session](bool up) {
        if (up)
            qCInfo(supportLog).noquote() << "gimbal connected, MAVLink" << (session->isMavlinkV1Protocol() ? "1" : "2");
        else
            qCInfo(supportLog) << "gimbal connection lost";
    });
    // Once the whole parameter set is read, the version parameters are in.
    QObject::connect(session, &GimbalSession::paramsReadyToSetChanged, session, [session](bool ready) {
        if (!ready)
            return;
        const Gimbal *g = session->gimbal();
        const GimbalParameter *serial = g->param(QStringLiteral("SERIAL_NUMBER"));
        qCInfo(supportLog).noquote() << "gimbal model" << g->modelCode() << "serial code"
                                     << (serial->known() ? QString::number(double(serial->raw()))
                                                         : QStringLiteral("---"))
                                     << "firmware" << g->firmwareText();
    });
    BootloaderFlasher *flasher = b.updateFw;
    QObject::connect(flasher, &BootloaderFlasher::upgrading, flasher,
                     [] { qCInfo(supportLog) << "flashing: started"; });
    QObject::connect(flasher, &BootloaderFlasher::verifying, flasher,
                     [] { qCInfo(supportLog) << "flashing: verifying"; });
    QObject::connect(flasher, &BootloaderFlasher::progressBarSuccess, flasher,
                     [] { qCInfo(supportLog) << "flashing: written"; });
    QObject::connect(flasher, &BootloaderFlasher::finishUpgrading, flasher,
                     [] { qCInfo(supportLog) << "flashing: finished"; });
    QObject::connect(flasher, &BootloaderFlasher::error_sending_init, flasher,
                     [] { qCWarning(supportLog) << "flashing: the bootloader did not answer"; });
    QObject::connect(flasher, &BootloaderFlasher::sig_firmwareRefused, flasher,
                     [](const QString &why) { qCWarning(supportLog).noquote() << "flashing: refused:" << why; });
    QObject::connect(flasher, &BootloaderFlasher::sig_flashFailed, flasher,
                     [](const QString &why) { qCWarning(supportLog).noquote() << "flashing: failed:" << why; });
}

int runOstraDesktop(int argc, char *argv[], const StartupHooks &hooks)
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Ostra-Desktop"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OSTRA_VERSION));

    // Before the application object: --help and --version need no display.
    CommandLine options;
    if (hooks.commandLine) {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        options = CommandLine::parse(arguments);
        if (!options.run) {
            std::fputs(options.text.toLocal8Bit().constData(), options.textIsError ? stderr : stdout);
            return options.exitCode;
        }
        // A recording that cannot be played is said before any window opens.
        const QString unplayable = options.replayFile.isEmpty() ? QString()
                                                                : SessionReplay::unplayable(options.replayFile);
        if (!unplayable.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(unplayable));
            return 2;
        }
    }

    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false\n*.critical=true\n"
                                                    "ostra.support.info=true\nostra.support.warning=true"));
    // The support log: what was tried and what happened, for a support person.
    LogFile logFile(options.logFile);
    qCInfo(supportLog).noquote() << "Ostra-Desktop" << OSTRA_VERSION << "started, Qt" << qVersion();
    std::fputs("Disabling QML logging in release build.\n", stderr);

    Q_INIT_RESOURCE(ostra_ui);
    auto app = std::make_unique<QApplication>(argc, argv);
    // Launchers and Wayland match the window to its desktop entry by these.
    Q_INIT_RESOURCE(app_icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("com.korvel.OstraDesktop"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("com.korvel.OstraDesktop"),
                                                    QIcon(QStringLiteral(":/app/com.korvel.OstraDesktop.svg"))));
    RendererChoice::apply();
    CurvePlot::registerQmlTypes();
    SweepChart::registerType();
    CoveredWindowGate::registerType();
    auto engine = std::make_unique<QQmlApplicationEngine>();
    QQmlContext *ctx = engine->rootContext();

    Backend backend;
    backend.trace = hooks.trace;
    createBackend(backend);
    backend.profileManager->setGimbal(backend.session->gimbal());
    backend.exportSetting->setGimbal(backend.session->gimbal());
    publishBackend(backend, ctx);
    // The connected gimbal, one singleton the screens bind to by name.
    GimbalQml::registerTypes(backend.session->gimbal());
    // The maker's addresses for the screens' links; a value object, not part of the backend.
    ctx->setContextProperty(QStringLiteral("serviceConfig"), new ServiceAddresses(engine.get()));
    // The close sequence's quit, as soon as its frames are on the wire.
    GimbalSession *session = backend.session;
    SerialLink *serial = backend.serial;
    WifiLink *socket = backend.socket;
    ctx->setContextProperty(QStringLiteral("deferredQuit"),
                            new DeferredQuit(
                                [session, serial, socket] {
                                    return session->sendQueueLength() == 0 && serial->pendingBytes() == 0
                                        && socket->pendingBytes() == 0;
                                },
                                engine.get()));
    // How a lost gimbal is found again; it works the two links, so it goes before them.
    auto policy = std::make_unique<ReconnectPolicy>(backend.serial, backend.socket);
    ctx->setContextProperty(QStringLiteral("reconnectPolicy"), policy.get());

    // The multi-step flows the screens start and bind to.
    auto profileLoad = std::make_unique<ProfileLoadController>(backend.session, backend.profileManager);
    ctx->setContextProperty(QStringLiteral("profileLoad"), profileLoad.get());
    auto appUpdateFlow = std::make_unique<AppUpdateController>(backend.appUpdater);
    ctx->setContextProperty(QStringLiteral("appUpdateFlow"), appUpdateFlow.get());
    auto cloudFlow = std::make_unique<CloudProfilesController>(backend.cloudProfile);
    ctx->setContextProperty(QStringLiteral("cloudProfiles"), cloudFlow.get());
    auto upgradeFlow = std::make_unique<UpgradeController>(backend.updateFw, backend.serial, backend.session);
    ctx->setContextProperty(QStringLiteral("upgradeFlow"), upgradeFlow.get());
    auto moduleUpgradeFlow = std::make_unique<ModuleUpgradeController>(backend.cameraUpdater, backend.serial,
                                                                       backend.session);
    ctx->setContextProperty(QStringLiteral("moduleUpgradeFlow"), moduleUpgradeFlow.get());
    // Every session recorded to the state folder unless the user turned it off.
    auto recordingSettings = std::make_unique<RecordingSettings>();
    auto recorder = std::make_unique<SessionRecorder>(backend.session);
    recorder->setFolder(RecordingSettings::defaultFolder());
    recorder->setCapBytes(recordingSettings->capBytes());
    recorder->setEnabled(recordingSettings->enabled());
    QObject::connect(recordingSettings.get(), &RecordingSettings::enabledChanged, recorder.get(),
                     &SessionRecorder::setEnabled);
    QObject::connect(recordingSettings.get(), &RecordingSettings::capMegabytesChanged, recorder.get(),
                     [&recorder, &recordingSettings] { recorder->setCapBytes(recordingSettings->capBytes()); });
    ctx->setContextProperty(QStringLiteral("recordingSettings"), recordingSettings.get());
    ctx->setContextProperty(QStringLiteral("sessionRecorder"), recorder.get());

    // A recording played on the screens; while it plays no link carries anything.
    auto replay = std::make_unique<SessionReplay>(backend.session);
    QObject::connect(replay.get(), &SessionReplay::linksReleaseRequested, replay.get(), [socket, &policy] {
        // Closing the port also ends the serial search.
        policy->disconnectSerial();
        socket->tryConnect(false);
    });
    // A link the user opens during a replay ends it: live bytes and the
    // recording's never mix. Connected before the session's own slots.
    QObject::connect(serial, &SerialLink::hardwareConnected, replay.get(), &SessionReplay::close);
    QObject::connect(socket, &WifiLink::isSocketConnectedChanged, replay.get(), [&replay](bool up) {
        if (up)
            replay->close();
    });
    ctx->setContextProperty(QStringLiteral("sessionReplay"), replay.get());
    // Opened before the scene, so the window starts on the replay, not on a search.
    if (!options.replayFile.isEmpty())
        replay->open(options.replayFile);

    // A scene that fails to load is not fatal: wiring and the loop run regardless.
    engine->load(hooks.sceneUrl.isEmpty() ? QUrl(QStringLiteral("qrc:/main.qml")) : QUrl(hooks.sceneUrl));

    // When the window first showed something: the start-up time a user feels.
    for (QObject *root : engine->rootObjects()) {
        if (auto *window = qobject_cast<QQuickWindow *>(root)) {
            auto logged = std::make_shared<bool>(false);
            QObject::connect(window, &QQuickWindow::frameSwapped, window, [logged, window] {
                if (!std::exchange(*logged, true)) {
                    qCInfo(supportLog) << "first frame drawn";
                    // The scene makes the rest of the screens from here on.
                    window->setProperty("firstFrameDrawn", true);
                }
            });
        }
    }

    wireBackend(backend);
    QObject::connect(backend.session, &GimbalSession::isSystemConnectedChanged, policy.get(),
                     &ReconnectPolicy::systemConnectedChanged);
    QObject::connect(app.get(), &QGuiApplication::applicationStateChanged, backend.socket, &WifiLink::wakeupApp);

    if (!options.port.isEmpty())
        backend.serial->setPreferredPort(options.port);
    if (!options.udpHost.isEmpty())
        backend.socket->tryUDP_Connect(options.udpHost, QString::number(options.udpPort));

    // A stop from outside closes like the window's close button: streams
    // stopped, settings saved, then the delayed quit.
    SignalCloser closer;
    QObject::connect(&closer, &SignalCloser::closeRequested, app.get(), [&engine] {
        bool closing = false;
        for (QObject *root : engine->rootObjects()) {
            if (auto *window = qobject_cast<QWindow *>(root)) {
                window->close();
                closing = true;
            }
        }
        if (!closing)
            QCoreApplication::quit();
    });

    // Shown on the information page, so a user can find it for a support request.
    ctx->setContextProperty(QStringLiteral("logFilePath"), logFile.isOpen() ? logFile.path() : QString());
    logSessionEvents(backend);

    if (hooks.beforeExec)
        hooks.beforeExec(*engine, backend.ordered);

    const int code = app->exec();

    // The screens go first: bindings still alive while the backend objects are
    // deleted would read context objects that are already gone.
    qDeleteAll(engine->rootObjects());
    // What is left of the script engine is memory alone; a process about to
    // end gives it back at once, where taking it apart costs a fifth of the close.
    if (hooks.processEndsAfter)
        (void)engine.release();
    else
        engine.reset();
    replay.reset();
    moduleUpgradeFlow.reset();
    upgradeFlow.reset();
    cloudFlow.reset();
    appUpdateFlow.reset();
    profileLoad.reset();
    recorder.reset();
    recordingSettings.reset();
    policy.reset();
    backend.destroyAll();
    app.reset();
    return code;
}
