/*
 * Joins paths as plain text and makes folders on demand.
 */
#include "core/StorePath.h"

#include <QDir>
#include <QFileInfo>

QString StorePath::withSlash(const QString &folder)
{
    // An empty folder stays empty: a "/" added to it would turn a relative name into one at the
    // file system root.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString StorePath::join(const QString &folder, const QString &name)
{
    return withSlash(folder) + name;
}

bool StorePath::ensureFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    if (QFileInfo(folder).isDir())
        return true;
    return QDir().mkpath(folder);
}
