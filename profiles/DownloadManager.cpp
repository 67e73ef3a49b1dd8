/*
 * Fetches a list file and then profile1.xml, profile2.xml and so on, until a download fails or the
 * limit is reached. beginSync() clears the old samples and starts the first download; each
 * downloadFinished() starts the next or calls endOfChain(), which reads the names, copies the
 * samples to the user's folder and emits the result. m_count is the number of the sample being
 * fetched, with 0 standing for the list, and m_running keeps a second sync out for the whole
 * chain.
 */
#include "profiles/DownloadManager.h"

#include "core/BoundedDownload.h"
#include "core/InputLimits.h"
#include "settings/ServiceConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <cstdio>

namespace {
const QString kListName = QStringLiteral("profile_name_list.xml");
}

DownloadManager::DownloadManager(QObject *parent)
    : QObject(parent)
    , m_nam(this)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    m_refFolder = data + QStringLiteral("/ref_profiles/");
    m_userFolder = data + QStringLiteral("/user_profiles/");
    m_repoBase = ServiceConfig::rawFileHost() + QStringLiteral("/korvel-Ostra/sample-profiles/master/");
}

DownloadManager::~DownloadManager() = default;

void DownloadManager::beginSync()
{
    // A second sync would share the output file and the counter with the first.
    if (m_running)
        return;
    m_running = true;
    m_phase = 0;
    QDir ref(m_refFolder);
    const QStringList files = ref.entryList(QDir::Files | QDir::Hidden);
    // Old samples go first, or ones the server no longer has would be copied again. The list file
    // stays, so if its download fails the names from the last good one can still be read.
    for (const QString &f : files) {
        if (f != kListName)
            ref.remove(f);
    }
    m_count = 0;
    startDownload(QUrl(m_repoBase + kListName));
}

void DownloadManager::startDownload(const QUrl &url)
{
    QDir().mkpath(m_refFolder);
    const QString fileName = QFileInfo(url.path()).fileName();
    const QFileInfo folder(m_refFolder);
    if (!folder.isDir() || !folder.isWritable()) {
        std::fprintf(stderr, "Problem opening save file '%s' for download '%s': %s\n",
                     qPrintable(m_refFolder + fileName), url.toEncoded().constData(), "the folder cannot be written");
        // No download was started, so no finished signal will come to end the chain; without this
        // reset beginSync() would refuse every later call.
        m_running = false;
        return;
    }
    // Each sample goes to a temporary file first: a refused or cut answer
    // never leaves a partial profile in the folder.
    BoundedDownload *d = BoundedDownload::get(m_nam.get(), QNetworkRequest(url), InputLimits::kProfileBytes, this);
    // Set and connected before saveTo(), because a failing saveTo() ends the download through
    // finished() and downloadFinished() ignores any sender other than m_download.
    m_download = d;
    connect(d, &BoundedDownload::finished, this, &DownloadManager::downloadFinished);
    connect(d, &BoundedDownload::progress, this, &DownloadManager::downloadProgress);
    if (!d->saveTo(m_refFolder + fileName)) // ends the chain through finished()
        std::fprintf(stderr, "Problem opening save file '%s' for download '%s': %s\n",
                     qPrintable(m_refFolder + fileName), url.toEncoded().constData(), qPrintable(d->errorString()));
}

void DownloadManager::downloadReadyRead()
{
    // The download writes its own file as the bytes arrive.
}

void DownloadManager::downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    Q_UNUSED(bytesReceived);
    Q_UNUSED(bytesTotal);
}

void DownloadManager::downloadFinished()
{
    BoundedDownload *d = m_download;
    // Only the current download may move the chain on; a signal from any other one would advance
    // m_count twice.
    if (!d || sender() != d)
        return;
    m_download = nullptr;
    // The series ends at the first sample the server does not have, and at
    // the latest after kMaxSamples: a server that answers every number would
    // otherwise be asked for ever.
    if (!d->succeeded() || m_count >= kMaxSamples) {
        endOfChain();
        return;
    }
    ++m_count;
    startDownload(QUrl(QStringLiteral("%1profile%2.xml").arg(m_repoBase).arg(m_count)));
}

void DownloadManager::endOfChain()
{
    m_phase = 1;
    // The names have to be read before copySamples(), which changes the entries of samples it
    // stores under another name.
    readSampleList();
    m_phase = 2;
    copySamples();
    // Cleared before the signal, so a receiver may start a new sync from its slot.
    m_running = false;
    emit profile_list_changed(m_sampleNames);
}

void DownloadManager::readSampleList()
{
    // Emptied first, so a list that cannot be opened gives no names instead of those of the sync
    // before.
    m_sampleNames.clear();
    QFile file(m_refFolder + kListName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader xml(&file);
    // atEnd() also turns true on a parse error, so a damaged list ends the loop and keeps the
    // names read up to there.
    while (!xml.atEnd()) {
        // Any element whose name contains "Params" counts, at any depth, so numbered or prefixed
        // element names match too.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name().contains(QLatin1String("Params"))) {
            for (const QXmlStreamAttribute &a : xml.attributes()) {
                if (a.name() == QLatin1String("Name"))
                    m_sampleNames.append(a.value().toString());
            }
        }
    }
}

void DownloadManager::copySamples()
{
    QDir().mkpath(m_userFolder);
    QDir ref(m_refFolder);
    const QStringList files = ref.entryList({QStringLiteral("*.*")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : files) {
        if (name == kListName)
            continue;
        QString target = name;
        const QStringList parts = name.split(QLatin1Char('.'));
        // Tries numbers until a name is free, so a user's own file is never replaced: with
        // profile1.xml and profile1 (1).xml present the sample becomes profile1 (2).xml. The
        // fetched samples have one dot in their names, so parts 0 and 1 are base name and
        // extension.
        for (int k = 1; QFile::exists(m_userFolder + target); ++k)
            target = QStringLiteral("%1 (%2).%3").arg(parts.value(0), QString::number(k), parts.value(1));
        if (target != name) {
            // The names sent with profile_list_changed have to match the files in the user's
            // folder, so a renamed sample is renamed in the list as well.
            for (QString &entry : m_sampleNames) {
                if (entry == name)
                    entry = target;
            }
        }
        QFile::copy(m_refFolder + name, m_userFolder + target);
    }
}
