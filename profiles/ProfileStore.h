#pragma once

#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>

#include "profiles/ProfileChangePreview.h"

// The profile store: writes the connected gimbal's parameter values to
// profile files (only when every value is known), reads profile files back into a hand-over list for
// the session, imports and removes profiles and keeps the profile-name list.
class Gimbal;

class ProfileStore : public QObject
{
    Q_OBJECT
public:
    explicit ProfileStore(QObject *parent = nullptr);

    // The gimbal whose values a save writes.
    void setGimbal(const Gimbal *gimbal) { m_gimbal = gimbal; }

    // False, with profileSaveRefused, when nothing was written.
    Q_INVOKABLE bool saveXML(QString name);
    Q_INVOKABLE bool addNewProfile(QString profileName);
    Q_INVOKABLE void addNewProfileDesktop(QString profileNameDesktop);
    // The six-field name of a new profile: name---camera---lens---model
    // code---UDID---firmware x.y.z, from the connected gimbal (the store adds ".xml").
    Q_INVOKABLE QString profileFileName(const QString &name, const QString &camera, const QString &lens) const;
    // The export's name: the model name, "camera", "len", then as above.
    Q_INVOKABLE QString exportFileName() const;
    // A profile file name read back (ProfileFileName): what the lists show,
    // its camera, lens, model and firmware fields, and whether a typed field
    // may go into one.
    Q_INVOKABLE QString displayName(const QString &fileName) const;
    Q_INVOKABLE QVariantMap nameFields(const QString &fileName) const;
    Q_INVOKABLE bool nameFieldAccepts(const QString &text) const;
    // The connected gimbal's firmware as "x.y.z", as profile names and package profiles carry it.
    Q_INVOKABLE QString firmwareVersion() const;
    // The model name of a profile's model code, as the connected gimbal's variant names it.
    Q_INVOKABLE QString modelNameOf(const QString &modelCode) const;
    // Why a save would be refused now, for the screens; empty when it may go.
    Q_INVOKABLE QString saveBlocker() const;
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
    // Writes the gimbal's parameters as a profile file at `path` (with the
    // export's extra rows when `exportRows`); false, the reason in `error`,
    // when it cannot or while a value is unknown: a profile never holds a
    // placeholder that a later load would write to a gimbal.
    static bool writeProfileFile(const QString &path, bool exportRows, const Gimbal *gimbal, QString *error = nullptr);
    static QString missingValues(const Gimbal *gimbal, bool exportRows);
    // Why these parameters cannot be written out yet; empty when all are known.
    static QString missingOf(const Gimbal *gimbal, const QVector<int> &indexes);

    // The folder holding the file `url` names; the user profile folder for an empty one.
    QString folderOfUrl(const QString &url) const;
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
    // A save or export wrote nothing; the reason for the user.
    void profileSaveRefused(QString reason);

private:
    bool writeProfile(const QString &folder, const QString &name, bool exportRows, QString *error);
    void readProfile(const QString &path);
    QVariantMap preview(const QString &path);
    // model code---UDID---firmware of the connected gimbal.
    QStringList gimbalFields() const;
    bool writeProfileList();
    // Copies the profile at `source` to `target`; why not, empty when it did.
    QString importInto(const QString &source, const QString &target);

    QList<QString> m_profileList;
    QString m_userFolder;
    QString m_wrenFolder;
    QString m_referenceFolder;
    QString m_desktopFolder;
    QSettings m_settings;
    const Gimbal *m_gimbal = nullptr;
    ProfileChangePreview m_pending;
    bool m_hasPending = false;
};
