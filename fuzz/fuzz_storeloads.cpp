// Feeds arbitrary bytes to the loads of the profile, playback and settings
// stores. Whatever the file holds, each load either hands over (the profile
// in name/value pairs, the playback data in groups of five) or says why not.
#include "playback/MotionRecordStore.h"
#include "profiles/ProfileStore.h"
#include "settings/UserSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdint>
#include <cstdlib>

namespace {
QString g_base;
ProfileStore *g_profiles = nullptr;
MotionRecordStore *g_playback = nullptr;
UserSettings *g_settings = nullptr;
// -1 means that no handler has run since the last reset. An empty hand-over and a refusal both
// leave 0, so only a load that stayed silent is still negative.
int g_last = -1;

void put(const QString &path, const uint8_t *data, size_t size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char *>(data), qint64(size));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_base = QDir::tempPath() + QStringLiteral("/ostra-fuzz-%1").arg(QCoreApplication::applicationPid());
    // Registered after g_base was constructed, so it runs before g_base is destroyed. The lambda
    // captures nothing because atexit takes a plain function pointer.
    std::atexit([] { QDir(g_base).removeRecursively(); });
    // The environment and the application names are set before the stores are created, so that
    // paths taken from them at construction already lie under g_base.
    qputenv("HOME", g_base.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (g_base + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (g_base + "/config").toLocal8Bit());
    QCoreApplication::setOrganizationName(QStringLiteral("Korvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Ostra-Desktop"));
    g_profiles = new ProfileStore;
    g_playback = new MotionRecordStore;
    g_settings = new UserSettings;
    QObject::connect(g_profiles, &ProfileStore::dataToWriteToBoard, [](const QVariantList &v) {
        if (v.size() % 2 != 0)
            std::abort();
        g_last = v.size();
    });
    QObject::connect(g_profiles, &ProfileStore::profileRefused, [](const QString &why) {
        if (why.isEmpty())
            std::abort();
        g_last = 0;
    });
    QObject::connect(g_playback, &MotionRecordStore::playback_refused, [](const QString &why) {
        if (why.isEmpty())
            std::abort();
        g_last = 0;
    });
    QObject::connect(g_playback, &MotionRecordStore::playback_data_changed, [](const QVariantList &v) {
        if (v.size() % 5 != 0)
            std::abort();
        g_last = v.size();
    });
    // No shape is demanded of the settings list, and g_last is not tested after that load.
    QObject::connect(g_settings, &UserSettings::sig_setting_result, [](const QVariantList &v) { g_last = v.size(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString profileFolder = g_profiles->userProfileFolder();
    QDir().mkpath(profileFolder);
    // The name is appended without a separator, so the folder text has to end in one.
    put(profileFolder + "fuzz.xml", data, size);
    // Reset so that the result of an earlier input cannot pass for an answer to this load. The
    // test that follows needs the signal to arrive before the load returns.
    g_last = -1;
    g_profiles->loadXML_URL(QStringLiteral("fuzz.xml"), QString());
    if (g_last < 0)
        std::abort(); // a file is always handed over or refused

    QDir().mkpath(g_playback->folder());
    put(g_playback->folder() + "fuzz.xml", data, size);
    g_last = -1;
    g_playback->load_playback_XML(QStringLiteral("fuzz"));
    if (g_last < 0)
        std::abort();

    // QFile does not create missing directories, and put() aborts when it cannot open the file.
    QDir().mkpath(QFileInfo(g_settings->filePath()).absolutePath());
    put(g_settings->filePath(), data, size);
    g_settings->load_setting_XML();
    return 0;
}
