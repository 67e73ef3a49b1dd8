#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

// Keeps recorded motion paths as XML files in the playback folder: saves a
// recording list under a name, reads one back, deletes one, and publishes the
// sorted list of saved files.
class MotionRecordStore : public QObject
{
    Q_OBJECT
public:
    explicit MotionRecordStore(QObject *parent = nullptr);

    Q_INVOKABLE void save_playback_XML(QString filename, QVariantList data);
    Q_INVOKABLE void load_playback_XML(QString filename);
    Q_INVOKABLE void remove_playback_XML(QString filename);
    Q_INVOKABLE QList<QString> get_playback_filelist();

    QString folder() const { return m_folder; }

signals:
    void playback_filelist_loaded(QList<QString> profiles);
    void playback_data_changed(QVariantList value);
    // A recording that cannot be played: unreadable, damaged, too large, or
    // with a sample outside the gimbal's angles. Nothing was loaded.
    void playback_refused(QString reason);

private:
    void refreshFileList();
    QString pathOf(const QString &filename) const;

    QString m_folder;
    QList<QString> m_fileList;
};
