/*
 * Fetches an appcast over the network, picks the block for the running platform and keeps its
 * values in one entry per address. Callers set the options and module version for an address, call
 * checkForUpdates(), and wait for signals: a request ends in checkingFailed, or in
 * appcastDownloaded followed by checkingFinished. The values are then read through the getters.
 * The single instance is shared, so each signal carries its address and listeners have to compare
 * it with their own.
 */
#include "update/UpdaterKit.h"

#include "core/BoundedDownload.h"
#include "core/InputLimits.h"
#include "core/VersionNumber.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

UpdaterKit *UpdaterKit::getInstance()
{
    // Goes with the application object; a later one in the same process (a
    // test that starts the application per case) gets its own.
    static QPointer<UpdaterKit> kit;
    // QPointer turns null when the application object deletes the kit as its child, so the next
    // call builds a new one instead of returning a dangling pointer.
    if (!kit)
        kit = new UpdaterKit(QCoreApplication::instance());
    return kit;
}

UpdaterKit::UpdaterKit(QObject *parent)
    : QObject(parent)
    , m_nam(this)
{
}

QStringList UpdaterKit::platformKeys()
{
#if defined(Q_OS_WIN)
    return {QStringLiteral("windows")};
#elif defined(Q_OS_MACOS)
    return {QStringLiteral("osx"), QStringLiteral("windows")};
#else
    // The first key that holds an object wins, so an appcast with only a "windows" block still
    // gives this platform a version, a changelog and addresses.
    return {QStringLiteral("linux"), QStringLiteral("windows")};
#endif
}

UpdaterKit::Entry &UpdaterKit::entry(const QString &url)
{
    // Creates the entry on first use, with the application's own name and version as defaults. The
    // reference points into the hash, so don't hold it across a call that may insert another
    // address.
    auto it = m_entries.find(url);
    if (it == m_entries.end()) {
        it = m_entries.insert(url, Entry());
        it->moduleName = QCoreApplication::applicationName();
        it->moduleVersion = QCoreApplication::applicationVersion();
    }
    return *it;
}

void UpdaterKit::setNotifyOnFinish(const QString &url, bool notify)
{
    entry(url).notifyOnFinish = notify;
}
void UpdaterKit::setNotifyOnUpdate(const QString &url, bool notify)
{
    entry(url).notifyOnUpdate = notify;
}
void UpdaterKit::setDownloaderEnabled(const QString &url, bool enabled)
{
    entry(url).downloaderEnabled = enabled;
}
void UpdaterKit::setUseCustomInstallProcedures(const QString &url, bool custom)
{
    entry(url).customInstall = custom;
}
void UpdaterKit::setModuleVersion(const QString &url, const QString &version)
{
    entry(url).moduleVersion = version;
}
void UpdaterKit::setModuleName(const QString &url, const QString &name)
{
    entry(url).moduleName = name;
}

void UpdaterKit::checkForUpdates(const QString &url)
{
    BoundedDownload *answer = BoundedDownload::get(m_nam.get(), QNetworkRequest{QUrl(url)},
                                                   InputLimits::kJsonAnswerBytes, this);
    // The address is captured with the request, so answers that arrive in a different order still
    // reach their own entry.
    connect(answer, &BoundedDownload::finished, this, [this, url, answer] { onReply(url, answer); });
}

void UpdaterKit::onReply(const QString &url, const BoundedDownload *answer)
{
    // The stored values stay as they were; the failure is told, not hidden.
    if (!answer->succeeded()) {
        emit checkingFailed(url, answer->errorString());
        return;
    }
    const QByteArray data = answer->body();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        emit checkingFailed(url, QStringLiteral("the update description is not valid JSON"));
        return;
    }
    // A missing or mistyped "updates" gives an empty object. The check then still counts as
    // finished, with empty values and no update, rather than as failed.
    const QJsonObject updates = doc.object().value(QStringLiteral("updates")).toObject();
    QJsonObject platform;
    for (const QString &key : platformKeys()) {
        if (updates.value(key).isObject()) {
            platform = updates.value(key).toObject();
            break;
        }
    }
    Entry &e = entry(url);
    // Once an update was found for an address, its values stay for the run.
    if (!e.updateAvailable) {
        e.latestVersion = platform.value(QStringLiteral("latest-version")).toString();
        e.changelog = platform.value(QStringLiteral("changelog")).toString();
        e.downloadUrl = platform.value(QStringLiteral("download-url")).toString();
        e.openUrl = platform.value(QStringLiteral("open-url")).toString();
        // appUpdate compares this text exactly with the checksum of the received bytes, so
        // surrounding blanks and upper-case hex digits are normalised here.
        e.sha256 = platform.value(QStringLiteral("sha256")).toString().trimmed().toLower();
        // Needs the latestVersion assigned above, and compares it with the version given through
        // setModuleVersion(). An appcast without a version is never an update.
        e.updateAvailable = !e.latestVersion.isEmpty() && VersionNumber::isNewer(e.latestVersion, e.moduleVersion);
    }
    // The entry is complete before either signal goes out, because listeners read it through the
    // getters from inside their slots.
    emit appcastDownloaded(url, data);
    emit checkingFinished(url);
}

// value() returns a default Entry for an unknown address and inserts nothing, so the getters
// answer false or an empty string before the first check.
bool UpdaterKit::getUpdateAvailable(const QString &url) const
{
    return m_entries.value(url).updateAvailable;
}
QString UpdaterKit::getLatestVersion(const QString &url) const
{
    return m_entries.value(url).latestVersion;
}
QString UpdaterKit::getChangelog(const QString &url) const
{
    return m_entries.value(url).changelog;
}
QString UpdaterKit::getDownloadUrl(const QString &url) const
{
    return m_entries.value(url).downloadUrl;
}
QString UpdaterKit::getOpenUrl(const QString &url) const
{
    return m_entries.value(url).openUrl;
}
QString UpdaterKit::getSha256(const QString &url) const
{
    return m_entries.value(url).sha256;
}
QString UpdaterKit::getModuleVersion(const QString &url) const
{
    return m_entries.value(url).moduleVersion;
}
