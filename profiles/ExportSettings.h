#pragma once

#include <QObject>
#include <QString>

class Gimbal;

// Writes the connected gimbal's current settings as a small CSV table on the
// desktop, for sending to the maker's support; only once every value it
// holds has been read from the gimbal.
class ExportSettings : public QObject
{
    Q_OBJECT
public:
    explicit ExportSettings(QObject *parent = nullptr);

    void setGimbal(const Gimbal *gimbal) { m_gimbal = gimbal; }

    // True when the whole file was written; otherwise nothing is written and
    // lastError() says why.
    Q_INVOKABLE bool createFile();
    Q_INVOKABLE QString lastError() const { return m_error; }

    QString filePath() const;
    // The export's own model-name table; "Unknown" for any other code.
    static QString modelName(int modelCode);

signals:
    // Declared for the screens; the export dialog closes on the profile
    // store's desktop export instead.
    void signalCreateFileDone();

private:
    bool fail(const QString &reason);

    const Gimbal *m_gimbal = nullptr;
    QString m_error;
    QString m_desktopFolder;
    const QString m_fileName = QStringLiteral("KorvelCustomerProfile.csv");
};
