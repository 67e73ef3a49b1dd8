#include "core/FileUrl.h"

#include <QUrl>

QString fileUrlToLocalPath(const QString &url)
{
    if (!url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return url;
    return QUrl(url).toLocalFile();
}
