/*
 * Queries the releases API and picks the version and the notes out of its answer. query() starts
 * the download and returns at once; read() is for the finished one, and versionParts() and notes()
 * take the map it filled.
 */
#include "core/LatestRelease.h"

#include "core/BoundedDownload.h"
#include "core/InputLimits.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrl>

QNetworkRequest LatestRelease::request(const QString &url)
{
    QNetworkRequest r{QUrl(url)};
    r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return r;
}

QStringList LatestRelease::versionParts(const QVariantMap &release)
{
    return release.value(QStringLiteral("tag_name")).toString().mid(1).split(QLatin1Char('.'));
}

QString LatestRelease::notes(const QVariantMap &release)
{
    QString text;
    // A missing body splits into one empty line, so the result is then a single "\n", not an empty
    // text.
    const QStringList lines = release.value(QStringLiteral("body")).toString().split(QStringLiteral("\r\n"));
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

BoundedDownload *LatestRelease::query(QNetworkAccessManager *nam, const QString &url, QObject *parent)
{
    return BoundedDownload::get(nam, request(url), InputLimits::kJsonAnswerBytes, parent);
}

LatestRelease::Outcome LatestRelease::read(const BoundedDownload *answer, QVariantMap &release)
{
    if (!answer->succeeded())
        return NetworkError;
    const QJsonObject object = QJsonDocument::fromJson(answer->body()).object();
    // An array or broken JSON has become an empty object by now. `release` is written only for
    // Found.
    if (object.isEmpty())
        return NoRelease;
    release = object.toVariantMap();
    return Found;
}
