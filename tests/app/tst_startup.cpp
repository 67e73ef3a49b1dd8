// Runs the real start-up function in-process and checks what it publishes,
// where its settings land, the object order, what the first frame waits for
// and the exit code.
#include "app/Startup.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QQmlContext>
#include <QSettings>
#include <QTimer>
#include <QtTest>

namespace {

// Creation order of the backend; context names in the order they are set.
const QStringList kCreationOrder = {
    QStringLiteral("WifiLink"),
    QStringLiteral("GimbalSession"),
    QStringLiteral("ProfileStore"),
    QStringLiteral("DownloadManager"),
    QStringLiteral("BootloaderFlasher"),
    QStringLiteral("IntelHex2ArrayConverter"),
    QStringLiteral("SerialLink"),
    QStringLiteral("CloudProfileClient"),
    QStringLiteral("MotionRecordStore"),
    QStringLiteral("ExportSettings"),
    QStringLiteral("AutoUpdate"),
    QStringLiteral("UserSettings"),
    QStringLiteral("DefaultProfileDownloader"),
    QStringLiteral("appUpdate"),
    QStringLiteral("FirmwareList"),
    QStringLiteral("ModuleImageFile"),
    QStringLiteral("ModuleFirmwareUpdater"),
};
// The hook in main looks each of these up in the root context, and contextNamesResolve then checks
// that each came back valid. The two lists need not match in length or spelling: twenty names
// stand here against seventeen created objects, since plain values such as app_version and
// qt_debug are published too.
const QStringList kContextNames = {
    QStringLiteral("app_version"),    QStringLiteral("socketConnection"), QStringLiteral("gimbalSession"),
    QStringLiteral("profileManager"), QStringLiteral("profileRef"),       QStringLiteral("serialConnection"),
    QStringLiteral("updateFirmware"), QStringLiteral("exportSetting"),    QStringLiteral("intelhexConverter"),
    QStringLiteral("autoUpdate"),     QStringLiteral("cloud_profile"),    QStringLiteral("motionRecords"),
    QStringLiteral("userSettings"),   QStringLiteral("defaultProfiles"),  QStringLiteral("appUpdate"),
    QStringLiteral("firmwareList"),   QStringLiteral("moduleUpdater"),    QStringLiteral("qt_debug"),
    QStringLiteral("serviceConfig"),  QStringLiteral("reconnectPolicy"),
};

// Filled by the beforeExec hook in main and read by the test slots. Each default is a value its
// check rejects, for example -1 for counts expected to be 17 and 0, so a hook that never ran shows
// up as failures instead of passing by accident.
struct Observed
{
    QVariantMap context;
    QString settingsFile;
    QString organisation, application, version;
    int backendCount = -1;
    bool sceneLoaded = false;
    // Before the loop runs and when the first frame was drawn.
    int networkManagersAtStart = -1;
    bool splashAtStart = false;
    bool screensMadeAtStart = true;
    bool firstFrameDrawn = false;
    bool screensMadeAtFirstFrame = true;
};

QQuickWindow *mainWindow(QQmlApplicationEngine &engine)
{
    return engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
}

// A Loader's item stays null until its content has been created, so null here means no window, no
// loader or screens not made yet. That is why the first-frame test also asks for the splash and
// later waits for a non-null result.
QObject *screens(QQuickWindow *window)
{
    auto *loader = window ? window->findChild<QQuickItem *>(QStringLiteral("sceneLoader")) : nullptr;
    return loader ? loader->property("item").value<QObject *>() : nullptr;
}

// Borrowed from runOstraDesktop, not owned. It may be used only while that function runs, which
// holds for the slots because they execute inside its event loop.
QQmlApplicationEngine *g_engine = nullptr;

Observed observed;

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT
private slots:
    void contextNamesResolve()
    {
        // The hook inserts each name whatever the lookup gave, and an unknown context property
        // yields an invalid QVariant, so isValid is the part that catches a name nobody set.
        for (const QString &name : kContextNames)
            QVERIFY2(observed.context.contains(name) && observed.context.value(name).isValid(), qPrintable(name));
        QCOMPARE(observed.context.value("app_version").toString(), QStringLiteral("1.4.9.6"));
        // toString and toBool convert silently, and a missing qt_debug would also read as false,
        // so the stored types are checked as well as the values.
        QCOMPARE(observed.context.value("app_version").type(), QVariant::String);
        QCOMPARE(observed.context.value("qt_debug").type(), QVariant::Bool);
        QCOMPARE(observed.context.value("qt_debug").toBool(), false);
    }

    void identityGoesToIniStore()
    {
        QCOMPARE(observed.organisation, QStringLiteral("Korvel"));
        QCOMPARE(observed.application, QStringLiteral("Ostra-Desktop"));
        QCOMPARE(observed.version, QStringLiteral("1.4.9.6"));
        QVERIFY2(observed.settingsFile.endsWith(QStringLiteral("/Korvel/Ostra-Desktop.ini")),
                 qPrintable(observed.settingsFile));
        // The test's own config folder, never the user's.
        QVERIFY(observed.settingsFile.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
        // The raw file is read instead of asking QSettings again, since an answer from its cache
        // would not show that the probe reached the disk.
        QFile f(observed.settingsFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("probe=written"));
    }

    void sceneLoadedWithTitle()
    {
        QVERIFY(observed.sceneLoaded);
        QCOMPARE(observed.context.value("title").toString(), QStringLiteral("OstraDesktop  v1.4.9.6"));
    }

    void everyBackendObjectCreated() { QCOMPARE(observed.backendCount, kCreationOrder.size()); }

    // The first frame waits only for the search splash: the dashboard, the
    // device screen and the dialogs come after it, without the user doing
    // anything, and long before the search could end.
    void firstFrameShowsOnlyTheSplash()
    {
        QVERIFY(observed.splashAtStart);
        QVERIFY(!observed.screensMadeAtStart);
        QTRY_VERIFY_WITH_TIMEOUT(observed.firstFrameDrawn, 30000);
        QVERIFY(!observed.screensMadeAtFirstFrame);
        QQuickWindow *window = mainWindow(*g_engine);
        QTRY_VERIFY_WITH_TIMEOUT(screens(window) != nullptr, 30000);
        for (const char *name : {"mainDashboard", "screenDeviceSelect", "usr_dialog_calib", "profileLoadDialog"})
            QVERIFY2(screens(window)->findChild<QQuickItem *>(QLatin1String(name)), name);
        QVERIFY(window->findChild<QQuickWindow *>(QStringLiteral("chartsWindow")));
        QVERIFY(window->property("is_flashing").toBool());
    }

    // Nothing is sent at start, so no network manager (and none of the
    // system's network plugins) is made for it.
    void noNetworkManagerBeforeFirstUse() { QCOMPARE(observed.networkManagersAtStart, 0); }
};

int main(int argc, char *argv[])
{
    QStringList trace;
    StartupHooks hooks;
    hooks.trace = &trace;
    // Starts as a failure: if the loop ends before the timer below has run the checks, the program
    // must not report a pass.
    int checks = 1;
    hooks.beforeExec = [&](QQmlApplicationEngine &engine, const QList<QObject *> &backend) {
        QQmlContext *ctx = engine.rootContext();
        for (const QString &name : kContextNames)
            observed.context.insert(name, ctx->contextProperty(name));
        observed.backendCount = backend.size();
        observed.organisation = QCoreApplication::organizationName();
        observed.application = QCoreApplication::applicationName();
        observed.version = QCoreApplication::applicationVersion();
        {
            QSettings s;
            s.setValue(QStringLiteral("probe"), QStringLiteral("written"));
            s.sync();
            observed.settingsFile = s.fileName();
        }
        if (!engine.rootObjects().isEmpty()) {
            observed.sceneLoaded = true;
            observed.context.insert("title", engine.rootObjects().first()->property("title"));
        }
        g_engine = &engine;
        // Moves the count from its failing default to zero before adding up. findChildren searches
        // at all depths, so a manager owned by a helper of a backend object counts too.
        observed.networkManagersAtStart = 0;
        for (QObject *object : backend)
            observed.networkManagersAtStart += object->findChildren<QNetworkAccessManager *>().size();
        QQuickWindow *window = mainWindow(engine);
        observed.splashAtStart = window && window->findChild<QQuickItem *>(QStringLiteral("screenStartup"));
        observed.screensMadeAtStart = screens(window) != nullptr;
        if (window) {
            // std::exchange returns the old flag, so only the first swapped frame records whether
            // the screens existed; later frames leave that answer alone.
            QObject::connect(window, &QQuickWindow::frameSwapped, window, [window] {
                if (!std::exchange(observed.firstFrameDrawn, true))
                    observed.screensMadeAtFirstFrame = screens(window) != nullptr;
            });
        }
        // Run the checks inside the live application, then quit with a code of our own.
        QTimer::singleShot(0, [&] {
            StartupTest test;
            checks = QTest::qExec(&test, argc, argv);
            // A code that neither success nor an ordinary failure would give, so finding it in
            // main shows that start-up hands back the loop's own result.
            QCoreApplication::exit(37);
        });
    };

    const int code = runOstraDesktop(argc, argv, hooks);

    int failures = checks;
    if (code != 37) {
        std::fprintf(stderr, "FAIL: exit code %d, expected the loop's 37\n", code);
        ++failures;
    }
    // Compared only after runOstraDesktop has returned, since the destroy entries are wanted too.
    // Seventeen creations followed by seventeen destructions in reverse give 34 entries, from
    // create:WifiLink to destroy:WifiLink, with ModuleFirmwareUpdater the last made and the first
    // to go.
    QStringList expected;
    for (const QString &c : kCreationOrder)
        expected << QStringLiteral("create:") + c;
    for (auto it = kCreationOrder.crbegin(); it != kCreationOrder.crend(); ++it)
        expected << QStringLiteral("destroy:") + *it;
    if (trace != expected) {
        std::fprintf(stderr, "FAIL: order\n  got:      %s\n  expected: %s\n", qPrintable(trace.join(' ')),
                     qPrintable(expected.join(' ')));
        ++failures;
    }
    std::printf("%s: start-up order and exit code\n", failures ? "FAIL" : "PASS");
    // Collapsed to 0 or 1 because a process status keeps only the low eight bits, and a raw count
    // of 256 would read as success.
    return failures ? 1 : 0;
}

#include "tst_startup.moc"
