/*
 * Runs the update for one appcast address: it asks UpdaterKit for the feed, reports the result as
 * signals, downloads the installer into the user's Downloads folder and opens it when its checksum
 * matches. A finished check passes through updateChangelog() and then onCheckFinished(), which
 * calls for resetControls() when there is an update to announce. A download goes from
 * onDownloadButtonClicked() to startDownload() and ends in onDownloadFinished(). m_download points
 * to the running transfer and is cleared as soon as that transfer ends or is replaced, while
 * m_cancelRequested makes a cancelled one end without a signal.
 */
#include "update/appUpdate.h"

#include "core/BoundedDownload.h"
#include "core/InputLimits.h"
#include "core/PlainFileName.h"
#include "settings/ServiceConfig.h"
#include "update/UpdaterKit.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

appUpdate::appUpdate(QObject *parent)
    : QObject(parent)
    , m_url(ServiceConfig::appcastUrl())
    , m_nam(this)
{
    UpdaterKit *kit = UpdaterKit::getInstance();
    // Slots run in the order they were connected, and updateChangelog() has to be first.
    // resetControls() refreshes m_changelog only after its title signal, and AppUpdateController
    // calls checkVersion() from inside that signal, so in the other order it would be given the
    // old changelog.
    connect(kit, &UpdaterKit::checkingFinished, this, &appUpdate::updateChangelog);
    connect(kit, &UpdaterKit::checkingFinished, this, &appUpdate::onCheckFinished);
    connect(kit, &UpdaterKit::appcastDownloaded, this, &appUpdate::displayAppcast);
    connect(kit, &UpdaterKit::checkingFailed, this, [this](const QString &url, const QString &reason) {
        // The kit is shared between addresses; a failure for another one must not end this check.
        if (url != m_url)
            return;
        m_checking = false;
        emit app_inforFailed(QStringLiteral("The update check failed: ") + reason);
    });
}

appUpdate::~appUpdate()
{
    if (m_download)
        m_download->abort(QStringLiteral("closed"));
}

QString appUpdate::downloadFolder() const
{
    return QDir::homePath() + QStringLiteral("/Downloads/");
}

bool appUpdate::updateAvailable() const
{
    return UpdaterKit::getInstance()->getUpdateAvailable(m_url);
}

// Without a known update the feed is asked and the answer comes later through the kit's signals.
// With force, resetControls() also reports the stored values at once, and m_forceReport has the
// answer reported even when there is nothing new. Once an update is known no request is sent, and
// either value of force leads to exactly one resetControls().
void appUpdate::checkForUpdates(bool force)
{
    UpdaterKit *kit = UpdaterKit::getInstance();
    if (!kit->getUpdateAvailable(m_url)) {
        m_checking = true;
        m_forceReport = force;
        kit->setNotifyOnFinish(m_url, false);
        kit->setNotifyOnUpdate(m_url, false);
        kit->setDownloaderEnabled(m_url, false);
        kit->setUseCustomInstallProcedures(m_url, true);
        // Has to be set before the request, since the kit compares the feed's version with it when
        // the answer arrives.
        kit->setModuleVersion(m_url, QCoreApplication::applicationVersion());
        kit->checkForUpdates(m_url);
    } else if (!force) {
        // Not asked again: the values found earlier are reported again, so a
        // second opening of the dialog shows them instead of waiting.
        resetControls();
    }
    if (force)
        resetControls();
}

void appUpdate::autoCheckForUpdates()
{
    checkForUpdates(false);
}

void appUpdate::checkVersion()
{
    emit app_inforVersion(m_installedVersion, m_latestVersion);
    emit app_inforChangelog(m_changelog);
}

void appUpdate::updateChangelog(const QString &url)
{
    if (url != m_url)
        return;
    UpdaterKit *kit = UpdaterKit::getInstance();
    m_changelog = kit->getChangelog(m_url);
    m_installedVersion = QCoreApplication::applicationVersion();
    m_latestVersion = kit->getLatestVersion(m_url);
    // Sent after each successful check of this address, even when an update was found; the signals
    // from onCheckFinished() then correct it. A listener must therefore not take this notice as
    // final.
    emit app_is_the_latest(QStringLiteral("This is the latest version"));
}

void appUpdate::displayAppcast(const QString &url, const QByteArray &reply)
{
    // The dialog shows the parsed values only; the raw appcast is not displayed.
    Q_UNUSED(url);
    Q_UNUSED(reply);
}

void appUpdate::onCheckFinished(const QString &url)
{
    if (url != m_url)
        return;
    m_checking = false;
    if (updateAvailable()) {
        // An unforced check that finds nothing new sends no more here, so the notice from
        // updateChangelog() stands as the result.
        onUpdateAvailable();
    } else if (m_forceReport) {
        m_forceReport = false;
        resetControls();
        emit showNormal();
    }
}

void appUpdate::onUpdateAvailable()
{
    if (m_dontShowWindow)
        return;
    resetControls();
    emit showNormal();
}

void appUpdate::setShowWindowDisable(bool disable)
{
    m_dontShowWindow = disable;
}

void appUpdate::resetControls()
{
    UpdaterKit *kit = UpdaterKit::getInstance();
    m_installedVersion = QCoreApplication::applicationVersion();
    m_latestVersion = kit->getLatestVersion(m_url);
    if (updateAvailable()) {
        // The flag goes out before the title because AppUpdateController stores it and picks its
        // state when the title arrives. In the other order it would decide with the flag of the
        // previous report.
        emit app_inforNew(true);
        emit app_title_label(QStringLiteral("New Version Available!"));
    } else {
        emit app_inforNew(false);
        emit app_title_label(QStringLiteral("You're up-to-date!"));
    }
    m_changelog = kit->getChangelog(m_url);
}

void appUpdate::onDownloadButtonClicked()
{
    // closeDownload() aborts a transfer only when this flag is set.
    m_downloadStarted = true;
    if (updateAvailable())
        startDownload(QUrl(UpdaterKit::getInstance()->getDownloadUrl(m_url)));
}

void appUpdate::startDownload(const QUrl &url)
{
    if (url.isEmpty()) {
        // Opened in the browser, so only a web page: a local file or any other
        // scheme would be handed to the system opener unchecked.
        const QUrl page(UpdaterKit::getInstance()->getOpenUrl(m_url));
        const QString scheme = page.scheme().toLower();
        if (!page.isValid() || page.host().isEmpty()
            || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            emit app_inforFailed(QStringLiteral("The update gives no download and its release page is not a web "
                                                "address; nothing was opened: ")
                                 + page.toDisplayString());
            return;
        }
        QDesktopServices::openUrl(page);
        return;
    }
    if (m_download) {
        // The member is cleared and the old transfer disconnected before abort(), so its finished
        // signal cannot reach onDownloadFinished() and be reported as a failure of the new
        // download.
        BoundedDownload *old = m_download;
        m_download = nullptr;
        old->disconnect(this);
        old->abort(QStringLiteral("replaced by a new download"));
    }
    // closeDownload() sets this even when nothing is running. Left over, it would make the new
    // download be dropped as cancelled when it finishes.
    m_cancelRequested = false;
    m_startTime = QDateTime::currentSecsSinceEpoch();

    // The name comes from the network: anything but a plain name gets the fallback.
    m_fileName = url.toString().split(QLatin1Char('/')).last();
    if (!PlainFileName::isPlain(m_fileName))
        m_fileName = QStringLiteral("%1_Update_%2.bin").arg(QCoreApplication::applicationName(), m_latestVersion);
    // The user's own files in Downloads are never replaced: a name in use
    // gets a number.
    QDir().mkpath(downloadFolder());
    // The name is chosen after the fallback, so that one gets a number too when it is already in
    // use.
    m_fileName = freeName(downloadFolder(), m_fileName);

    BoundedDownload *d = BoundedDownload::get(m_nam.get(), QNetworkRequest(url), InputLimits::kInstallerBytes, this);
    m_download = d;
    d->saveTo(downloadFolder() + m_fileName);
    connect(d, &BoundedDownload::progress, this, &appUpdate::updateProgress);
    connect(d, &BoundedDownload::finished, this, &appUpdate::onDownloadFinished);
}

QString appUpdate::freeName(const QString &folder, const QString &name)
{
    // The number goes before the last extension: setup.exe becomes "setup (1).exe", then "setup
    // (2).exe", and app.tar.gz becomes "app.tar (1).gz". A dot at position 0 does not start an
    // extension, so .bin becomes ".bin (1)".
    if (!QFileInfo::exists(folder + name))
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int k = 1;; ++k) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(k).arg(ext);
        if (!QFileInfo::exists(folder + candidate))
            return candidate;
    }
}

void appUpdate::updateProgress(qint64 received, qint64 total)
{
    // Without a known total there is no percentage, and a zero would be a division by zero. No
    // size or time is reported in that case either.
    if (total <= 0)
        return;
    // Multiplied as 64-bit before dividing: 30000000 of 40000000 bytes gives 75. In 32 bits the
    // product would overflow from about 21 MB on.
    emit app_inforUpdatePercent(int(received * 100 / total));
    calculateSizes(received, total);
    calculateTimeRemaining(received, total);
}

QString appUpdate::sizeText(qint64 bytes)
{
    // Units are powers of 1024 and the division cuts off the rest: 1536 bytes reads "1 KB", and
    // 1048575 bytes still reads "1023 KB".
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1048576)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 MB").arg(bytes / 1048576);
}

void appUpdate::calculateSizes(qint64 received, qint64 total)
{
    emit app_inforCalculateSize(QStringLiteral("Downloading updates") + QStringLiteral(" (") + sizeText(received)
                                + QLatin1Char(' ') + QStringLiteral("of") + QLatin1Char(' ') + sizeText(total)
                                + QLatin1Char(')'));
}

QString appUpdate::remainingTimeText(qint64 received, qint64 total, qint64 elapsedSeconds)
{
    // Within the first second there is no rate to divide by, and fewer bytes than elapsed seconds
    // round the rate down to 0. Both give an empty text, which calculateTimeRemaining() does not
    // send on, so the text shown before stays.
    if (elapsedSeconds <= 0)
        return QString();
    const qint64 rate = received / elapsedSeconds;
    if (rate <= 0)
        return QString();
    const qint64 t = total / rate;
    QString text;
    // The unit changes above 60 and above 7200 seconds, so 5400 reads "90 minutes" and not hours.
    // Adding 0.5 before the cast rounds to the nearest whole number: 150 s is 2.5 minutes and
    // reads "3 minutes", while 80 s reads "1 minute".
    if (t > 7200) {
        const int hours = int(double(t) / 3600.0 + 0.5);
        text = hours > 1 ? QStringLiteral("about %1 hours").arg(hours) : QStringLiteral("about one hour");
    } else if (t > 60) {
        const int minutes = int(double(t) / 60.0 + 0.5);
        text = minutes > 1 ? QStringLiteral("%1 minutes").arg(minutes) : QStringLiteral("1 minute");
    } else {
        const int seconds = int(double(t) + 0.5);
        text = seconds > 1 ? QStringLiteral("%1 seconds ").arg(seconds) : QStringLiteral("1 second");
    }
    return QStringLiteral("Time remaining") + QStringLiteral(": ") + text;
}

void appUpdate::calculateTimeRemaining(qint64 received, qint64 total)
{
    const QString text = remainingTimeText(received, total, QDateTime::currentSecsSinceEpoch() - m_startTime);
    if (!text.isEmpty())
        emit app_inforCalculateTime(text);
}

void appUpdate::onDownloadFinished()
{
    BoundedDownload *d = m_download;
    // Only the current transfer counts. sender() is valid only while a signal is calling this
    // slot, so a direct call returns here.
    if (!d || sender() != d)
        return;
    // Cleared before any signal goes out, so a listener that starts a new download from a failure
    // signal does not find the finished transfer and abort it.
    m_download = nullptr;
    if (m_cancelRequested) {
        m_cancelRequested = false;
        // A download that had already been stored when the cancel came is dropped.
        if (d->succeeded())
            QFile::remove(d->savedPath());
        return;
    }
    // Cut, refused, redirected away, over its bound or not written whole:
    // nothing was stored and nothing is opened.
    if (!d->succeeded()) {
        emit app_inforFailed(QStringLiteral("The update could not be downloaded: ") + d->errorString());
        return;
    }
    const QString path = d->savedPath();

    // Running a downloaded installer is running downloaded code: only a file
    // whose checksum the appcast vouches for is opened. The checksum is of the
    // bytes that were written, and the file was written whole.
    const QString expected = UpdaterKit::getInstance()->getSha256(m_url);
    if (expected.isEmpty()) {
        emit app_inforVerifyFailed(QStringLiteral("The update description gives no checksum for this installer. "
                                                  "It was saved but not opened: ")
                                   + path);
        openDownloadFolder(path);
        return;
    }
    // An exact text comparison; the expected value was already trimmed and lower-cased by the kit.
    // After a mismatch the file stays in the folder, so a retry finds the name taken and saves
    // under a numbered one.
    if (expected != d->receivedSha256()) {
        emit app_inforVerifyFailed(QStringLiteral("The downloaded installer does not match its published checksum. "
                                                  "It was saved but not opened: ")
                                   + path);
        openDownloadFolder(path);
        return;
    }
    // Announced before opening, because openDownload() may end the application and listeners
    // should get the new state first.
    emit app_inforDownloaded(path);
    openDownload(path);
}

void appUpdate::openDownload(const QString &file)
{
    if (file.isEmpty())
        return;
    // openUrl() tells whether the system accepted the request. Only then does the application
    // quit; otherwise it goes on running with the installer still on disk.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        QCoreApplication::quit();
    else
        QCoreApplication::processEvents();
}

void appUpdate::openDownloadFolder(const QString &file)
{
    // Opens the containing folder and not the file, so a file that failed verification is shown to
    // the user without being run.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

void appUpdate::closeDownload()
{
    // Set before abort() so that onDownloadFinished() already sees the cancel, even if the
    // transfer reports its end from inside that call. Otherwise the abort would be reported as a
    // failed download.
    m_cancelRequested = true;
    if (m_downloadStarted) {
        m_downloadStarted = false;
        if (m_download)
            m_download->abort(QStringLiteral("cancelled"));
    }
}
