#include "profiles/DownloadManager.h"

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
    , m_nam(new QNetworkAccessManager(this))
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
    m_output.setFileName(m_refFolder + fileName);
    if (!m_output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "Problem opening save file '%s' for download '%s': %s\n", qPrintable(m_output.fileName()),
                     url.toEncoded().constData(), qPrintable(m_output.errorString()));
        m_running = false;
        return;
    }
    m_reply = m_nam->get(QNetworkRequest(url));
    connect(m_reply, &QNetworkReply::downloadProgress, this, &DownloadManager::downloadProgress);
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadManager::downloadReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadManager::downloadFinished);
}

void DownloadManager::downloadReadyRead()
{
    if (m_reply)
        m_output.write(m_reply->readAll());
}

void DownloadManager::downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    Q_UNUSED(bytesReceived);
    Q_UNUSED(bytesTotal);
}

void DownloadManager::downloadFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    if (reply->error() == QNetworkReply::NoError)
        m_output.write(reply->readAll());
    m_output.close();
    if (reply->error() != QNetworkReply::NoError) {
        endOfChain();
        return;
    }
    reply->deleteLater();
    m_reply = nullptr;
    ++m_count;
    startDownload(QUrl(QStringLiteral("%1profile%2.xml").arg(m_repoBase).arg(m_count)));
}

void DownloadManager::endOfChain()
{
    m_phase = 1;
    m_reply->deleteLater();
    m_reply = nullptr;
    m_output.remove();
    readSampleList();
    m_phase = 2;
    copySamples();
    m_running = false;
    emit profile_list_changed(m_sampleNames);
}

void DownloadManager::readSampleList()
{
    m_sampleNames.clear();
    QFile file(m_refFolder + kListName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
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
        for (int k = 1; QFile::exists(m_userFolder + target); ++k)
            target = QStringLiteral("%1 (%2).%3").arg(parts.value(0), QString::number(k), parts.value(1));
        if (target != name) {
            for (QString &entry : m_sampleNames) {
                if (entry == name)
                    entry = target;
            }
        }
        QFile::copy(m_refFolder + name, m_userFolder + target);
    }
}
