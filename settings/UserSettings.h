#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

// The user's preferences for the automatic firmware update, kept in
// "setting.xml" in the application data folder.
class UserSettings : public QObject
{
    Q_OBJECT
public:
    explicit UserSettings(QObject *parent = nullptr);

    Q_INVOKABLE void save_setting_XML(QVariantList data);
    Q_INVOKABLE void load_setting_XML();

    QString filePath() const;

signals:
    void sig_setting_result(QVariantList value);
    void sig_setting_save_done();
    // Nothing was written; the stored values are unchanged.
    void sig_setting_save_failed(QString reason);

private:
    QString m_folder;
    const QString m_fileName = QStringLiteral("setting.xml");
};
