#pragma once

#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "profiles/ProfileChangePreview.h"

// The profile store: writes the current parameter values from the value
// buffer to profile files, reads profile files back into a hand-over list for
// the session, imports and removes profiles and keeps the profile-name list.
class myXML : public QObject
{
    Q_OBJECT
public:
    explicit myXML(QObject *parent = nullptr);

    Q_INVOKABLE void saveXML(QString name);
    Q_INVOKABLE void addNewProfile(QString profileName);
    Q_INVOKABLE void addNewProfileDesktop(QString profileNameDesktop);
    Q_INVOKABLE void loadXML(QString name, QString path);
    Q_INVOKABLE void loadXML_URL(QString name, QString url);
    Q_INVOKABLE void loadWREN_profile(QString name);
    Q_INVOKABLE void importProfile(QString _urlProfile);
    Q_INVOKABLE void removeProfile(QString profileName);
    Q_INVOKABLE void loadProfileList();
    Q_INVOKABLE void localStorageSaveUrlProfile(QString _saveUrlProFile);
    Q_INVOKABLE void localStorageLoadUrlProfile();

    // A load in two steps: what the profile would change (see
    // ProfileChangePreview::toVariantMap), then the hand-over of what was
    // shown. Baud rates go only with `baudRatesAllowed`.
    Q_INVOKABLE QVariantMap previewProfile(QString name, QString url);
    Q_INVOKABLE QVariantMap previewWREN_profile(QString name);
    Q_INVOKABLE bool loadPreviewed(bool baudRatesAllowed);
    Q_INVOKABLE void cancelPreview();

    // Every whole Index/Value pair of a profile file, name first, in file
    // order; false (no pairs, the reason in `error`) when the file cannot be
    // opened or is refused by ProfileReader.
    static bool readPairs(const QString &path, QVariantList *pairs, QString *error = nullptr);
    // Writes the value buffer's parameters as a profile file at `path`
    // (with the export's extra rows when `exportRows`); false when it cannot.
    static bool writeProfileFile(const QString &path, bool exportRows);

    QString userProfileFolder() const { return m_userFolder; }
    QString wrenFolder() const { return m_wrenFolder; }
    QString referenceFolder() const { return m_referenceFolder; }
    QString desktopExportFolder() const { return m_desktopFolder; }

public slots:
    void add_profileName_toList(QList<QString> list);

signals:
    void dataToWriteToBoard(QVariantList value);
    void profileListLoaded(QList<QString> profiles);
    void sigReloadProfile();
    void signalCreateFileDesktop(bool written);
    void sigUrlProfile(QString localStorage);
    // A load found the file damaged, cut or over its bound; nothing was handed over.
    void profileRefused(QString reason);

private:
    bool writeProfile(const QString &folder, const QString &name, bool exportRows);
    void readProfile(const QString &path);
    QString folderOfUrl(const QString &url) const;
    QVariantMap preview(const QString &path);
    bool writeProfileList();

    QList<QString> m_profileList;
    QString m_userFolder;
    QString m_wrenFolder;
    QString m_referenceFolder;
    QString m_desktopFolder;
    QSettings m_settings;
    ProfileChangePreview m_pending;
    bool m_hasPending = false;
};
