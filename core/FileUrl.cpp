/*
 * Turns what the user interface hands over into a path and reads extensions, from the text alone
 * without touching the disk.
 */
#include "core/FileUrl.h"

#include <QUrl>

QString fileUrlToLocalPath(const QString &url)
{
    if (!url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return url;
    return QUrl(url).toLocalFile();
}

QString fileExtension(const QString &path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1);
}
