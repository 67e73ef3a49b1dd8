#pragma once

#include <QObject>
#include <QString>

// Writes the gimbal's current settings from the value buffer as a small CSV
// table on the desktop, for sending to the maker's support.
class ExportSettings : public QObject
{
    Q_OBJECT
public:
    explicit ExportSettings(QObject *parent = nullptr);

    // True when the whole file was written.
    Q_INVOKABLE bool createFile();

    QString filePath() const;
    // The export's own model-name table; "Unknown" for any other code.
    static QString modelName(int modelCode);

signals:
    // Declared for the screens; the export dialog closes on the profile
    // store's desktop export instead.
    void signalCreateFileDone();

private:
    QString m_desktopFolder;
    const QString m_fileName = QStringLiteral("KorvelCustomerProfile.csv");
};
