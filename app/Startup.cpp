#include "app/Startup.h"

#include "app/commManager.h"
#include "firmware/IntelHex2ArrayConverter.h"
#include "firmware/updatefw.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSettings>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

[[maybe_unused]] QVariant obj(QObject *o)
{
    return QVariant::fromValue(o);
}

// The backend objects of one run. Creation order is the order of the
// create() calls below; destruction runs in reverse.
struct Backend
{
    commManager *comm = nullptr;
    updatefw *updateFw = nullptr;
    IntelHex2ArrayConverter *intelHex = nullptr;

    QList<QObject *> ordered;
    QStringList names;
    QStringList *trace = nullptr;

    template <typename T>
    T *create(const char *className)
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
    b.comm = b.create<commManager>("commManager");
    b.updateFw = b.create<updatefw>("updatefw");
    b.intelHex = b.create<IntelHex2ArrayConverter>("IntelHex2ArrayConverter");
}

// Context names, in the order they are set:
// app_version, socketConnection, messagesManager, profileManager, profileRef,
// serialConnection, updateFirmware, exportSetting, intelhexConverter, autoUpdate,
// cloud_profile, playback_file, usr_setting, defaultProfiles, appUpdate,
// firmwareList, qt_debug.
void publishBackend(const Backend &b, QQmlContext *ctx)
{
    const QList<QPair<const char *, QVariant>> table = {
        {"app_version", QVariant(QCoreApplication::applicationVersion())},
        {"updateFirmware", obj(b.updateFw)},
        {"intelhexConverter", obj(b.intelHex)},
        {"qt_debug", QVariant(false)},
    };
    for (const auto &entry : table)
        ctx->setContextProperty(QString::fromLatin1(entry.first), entry.second);
}

void wireBackend(const Backend &b)
{
    Q_UNUSED(b);
}

} // namespace

int runOstraDesktop(int argc, char *argv[], const StartupHooks &hooks)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false\n*.critical=true"));
    std::fputs("Disabling QML logging in release build.\n", stderr);

    Q_INIT_RESOURCE(ostra_ui);
    auto app = std::make_unique<QApplication>(argc, argv);
    auto engine = std::make_unique<QQmlApplicationEngine>();
    QQmlContext *ctx = engine->rootContext();

    QSettings::setDefaultFormat(QSettings::IniFormat);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Ostra-Desktop"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OSTRA_VERSION));

    Backend backend;
    backend.trace = hooks.trace;
    createBackend(backend);
    publishBackend(backend, ctx);

    // A scene that fails to load is not fatal: wiring and the loop run regardless.
    engine->load(hooks.sceneUrl.isEmpty() ? QUrl(QStringLiteral("qrc:/main.qml")) : QUrl(hooks.sceneUrl));

    wireBackend(backend);

    if (hooks.beforeExec)
        hooks.beforeExec(*engine, backend.ordered);

    const int code = app->exec();

    backend.destroyAll();
    engine.reset();
    app.reset();
    return code;
}
