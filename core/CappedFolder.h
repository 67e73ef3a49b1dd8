#pragma once

#include <QString>
#include <QStringList>

// A folder of files of one kind kept under a size: the oldest go first.
class CappedFolder
{
public:
    // `pattern` like "*.tlog"; only such files are ever counted or removed.
    CappedFolder(const QString &folder, const QString &pattern);

    QString folder() const { return m_folder; }
    // Total size of the files of the kind.
    qint64 totalBytes() const;
    // Removes the oldest files until the rest, plus `reserve` bytes about to
    // be written, fit in `capBytes`. `keep` (a full path) is never removed.
    // Returns the names removed.
    QStringList trim(qint64 capBytes, const QString &keep = QString(), qint64 reserve = 0) const;

private:
    QString m_folder;
    QString m_pattern;
};
