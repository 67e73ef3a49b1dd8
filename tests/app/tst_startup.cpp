// Runs the real start-up function in-process and checks what it publishes,
// where its settings land, the object order and the exit code.
#include "app/Startup.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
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
const QStringList kContextNames = {
    QStringLiteral("app_version"),    QStringLiteral("socketConnection"), QStringLiteral("gimbalSession"),
    QStringLiteral("profileManager"), QStringLiteral("profileRef"),       QStringLiteral("serialConnection"),
    QStringLiteral("updateFirmware"), QStringLiteral("exportSetting"),    QStringLiteral("intelhexConverter"),
    QStringLiteral("autoUpdate"),     QStringLiteral("cloud_profile"),    QStringLiteral("motionRecords"),
    QStringLiteral("userSettings"),   QStringLiteral("defaultProfiles"),  QStringLiteral("appUpdate"),
    QStringLiteral("firmwareList"),   QStringLiteral("moduleUpdater"),    QStringLiteral("qt_debug"),
    QStringLiteral("serviceConfig"),  QStringLiteral("reconnectPolicy"),
};

struct Observed
{
    QVariantMap context;
    QString settingsFile;
    QString organisation, application, version;
    int backendCount = -1;
    bool sceneLoaded = false;
};

Observed observed;

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT
private slots:
    void contextNamesResolve()
    {
        for (const QString &name : kContextNames)
            QVERIFY2(observed.context.contains(name) && observed.context.value(name).isValid(), qPrintable(name));
        QCOMPARE(observed.context.value("app_version").toString(), QStringLiteral("1.4.9.6"));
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
};

int main(int argc, char *argv[])
{
    QStringList trace;
    StartupHooks hooks;
    hooks.trace = &trace;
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
        // Run the checks inside the live application, then quit with a code of our own.
        QTimer::singleShot(0, [&] {
            StartupTest test;
            checks = QTest::qExec(&test, argc, argv);
            QCoreApplication::exit(37);
        });
    };

    const int code = runOstraDesktop(argc, argv, hooks);

    int failures = checks;
    if (code != 37) {
        std::fprintf(stderr, "FAIL: exit code %d, expected the loop's 37\n", code);
        ++failures;
    }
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
    return failures ? 1 : 0;
}

#include "tst_startup.moc"
