#pragma once

#include "core/NetworkAccess.h"

#include "firmware/FirmwareRelease.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

class QNetworkAccessManager;
class QNetworkReply;
class QJsonArray;
class BoundedDownload;

// Local catalogue of the newest firmware releases of the connected model,
// filled from the maker's release repositories.
class FirmwareList : public QObject
{
    Q_OBJECT
public:
    explicit FirmwareList(QObject *parent = nullptr);
    ~FirmwareList() override;

    // Repository of a model code, refined by serial number and base mode.
    static QString repositoryFor(int modelCode, int serialNumber, int baseMode);
    // The four newest regular releases of a releases-API array, newest first.
    static QList<FirmwareRelease> selectReleases(const QJsonArray &array);

    QString catalogueRoot() const { return m_root; }
    QString repository() const { return m_repository; }
    const QList<FirmwareRelease> &releases() const { return m_releases; }

    // The model's releases kept here, newest first, each with what it does to
    // the gimbal (see LocalReleases::rows); set the serial number and base
    // mode first, as for the other local lists.
    Q_INVOKABLE QVariantList localReleaseRows(int systemId, const QString &gimbalVersion,
                                              const QString &gimbalStability);

public slots:
    void downloadTheLastFourFirmwareVersion(int gimbalID, bool _internet);
    void load_firmware_local(int systemId);
    void load_releaseNotes_local(int systemId);
    void load_xml_local(int systemId);
    QString getLocalXml(QString _Urlxml);
    void getSerialNumber(int _inputSerialNumber);
    void getSerialBaseMode(int _inputSerialBaseMode);
    void slotDownloadStart();
    void slotsFinished();
    void slotsXmlFinished();
    void slotsZipFinished();
    void slotDownloadFinished(QNetworkReply *reply);
    void slotDownloadProgress(qlonglong receivedBytes, qlonglong totalBytes);
    void onReadyRead();
    void onReply(QNetworkReply *reply);

signals:
    void sig_downloadStart();
    void sig_downloadDone();
    void sig_FirmwareListLoad(QList<QString> profiles);
    void sig_ReleaseNoteListLoad(QList<QString> _sigReleaseNote, QList<QString> _sigUrlFileHex);
    void sig_XmlListLoad(QList<QString> _sigXml);
    void sig_downloadNext();
    // A release's image could not be stored (refused, cut, over its bound).
    void sig_ErrorDownloadFirmware();
    // The release list could not be had, in words for the user: the model's
    // repository is not there (HTTP 404), the server refused otherwise, or it
    // could not be reached at all.
    void sig_catalogueFailed(QString reason);

private:
    void onReleasesReply(BoundedDownload *answer, bool ok);
    // Starts one download into the release's folder; nullptr when the release
    // or the file has a name that is not plain.
    BoundedDownload *fetch(QNetworkAccessManager *nam, const QString &url, const QString &name, qint64 maxBytes,
                           int releaseIndex);
    QString releaseFolder(const FirmwareRelease &release) const;
    QString repositoryFolder(int systemId);
    QStringList subFolders(const QString &folder) const;
    // The release a finished download of the current chain was started for, or nullptr.
    const FirmwareRelease *releaseOf(QObject *download) const;

    QString m_root;
    int m_serialNumber = 0;
    int m_baseMode = 0;
    QString m_repository;
    QList<FirmwareRelease> m_releases;
    int m_pending = 0;
    int m_generation = 0;
    NetworkAccess m_imageNam;
    NetworkAccess m_xmlNam;
    NetworkAccess m_zipNam;
};
