/*
 * Works from a fresh folder listing in each call; no sizes are remembered, so files added or
 * deleted elsewhere are seen by the next one.
 */
#include "core/CappedFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

CappedFolder::CappedFolder(const QString &folder, const QString &pattern)
    : m_folder(folder)
    , m_pattern(pattern)
{
}

qint64 CappedFolder::totalBytes() const
{
    qint64 total = 0;
    const QFileInfoList files = QDir(m_folder).entryInfoList({m_pattern}, QDir::Files);
    for (const QFileInfo &f : files)
        total += f.size();
    return total;
}

QStringList CappedFolder::trim(qint64 capBytes, const QString &keep, qint64 reserve) const
{
    // Oldest first: by the time last written, then by name (names start with the date).
    QFileInfoList files = QDir(m_folder).entryInfoList({m_pattern}, QDir::Files, QDir::Time | QDir::Reversed);
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        if (a.lastModified() != b.lastModified())
            return a.lastModified() < b.lastModified();
        return a.fileName() < b.fileName();
    });
    const QString kept = keep.isEmpty() ? QString() : QFileInfo(keep).absoluteFilePath();
    // With files of 50 and 40 bytes, a reserve of 30 and a cap of 100, the total is 120; removing
    // the older 50 leaves 70 and the loop stops.
    qint64 total = reserve;
    for (const QFileInfo &f : files)
        total += f.absoluteFilePath() == kept ? 0 : f.size();
    // The kept file counts exactly once, even when it does not match the pattern, so the others
    // make room for it.
    if (!kept.isEmpty())
        total += QFileInfo(kept).size();
    QStringList removed;
    for (const QFileInfo &f : files) {
        if (total <= capBytes)
            break;
        if (f.absoluteFilePath() == kept)
            continue;
        // A file that cannot be removed stays in the total, so the next oldest goes as well.
        if (QFile::remove(f.absoluteFilePath())) {
            total -= f.size();
            removed.append(f.fileName());
        }
    }
    return removed;
}
