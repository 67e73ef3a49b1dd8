#pragma once

#include <QNetworkRequest>
#include <QStringList>
#include <QVariantMap>

// Reading a "latest release" object of the releases API, shared by the
// firmware check and the default-profile updater.
class BoundedDownload;
class QNetworkAccessManager;
class QObject;

class LatestRelease
{
public:
    enum Outcome {
        NetworkError,
        NoRelease,
        Found
    };
    // Reads a finished query: a network error (an HTTP error status and an
    // answer over its bound included), a body that holds no release object
    // (empty, not an object, not JSON), or the release as a map.
    static Outcome read(const BoundedDownload *answer, QVariantMap &release);
    // Starts the GET of a latest-release address, its answer bounded.
    static BoundedDownload *query(QNetworkAccessManager *nam, const QString &url, QObject *parent);
    // GET request for a releases-API address, with the JSON content type it expects.
    static QNetworkRequest request(const QString &url);
    // The tag without its leading character, split at "." ("v7.2.1" gives 7, 2, 1).
    static QStringList versionParts(const QVariantMap &release);
    // The release body, its "\r\n"-separated lines each ended by "\n".
    static QString notes(const QVariantMap &release);
};
