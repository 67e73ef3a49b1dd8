/*
 * Joins a release tag and a publication day into a folder name and splits such a name again.
 */
#include "firmware/ReleaseFolder.h"

#include <QRegularExpression>

QString ReleaseFolder::name(const QString &tag, const QString &updatedAt)
{
    // Ten characters are the day of an ISO timestamp: "2021-05-10T08:00:00Z" gives "2021-05-10".
    return tag + QLatin1Char('_') + updatedAt.left(10);
}

ReleaseFolder::Parts ReleaseFolder::parse(const QString &name)
{
    Parts p;
    const int first = name.indexOf(QLatin1Char('_'));
    // In "v1.2.3_Beta" the first "_" is at 6, so mid(1, 5) gives "1.2.3".
    p.version = first < 0 ? name.mid(1) : name.mid(1, first - 1);
    const QString rest = first < 0 ? QString() : name.mid(first + 1);
    const int second = rest.indexOf(QLatin1Char('_'));
    static const QRegularExpression day(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // Without its stability word the date follows the version at once.
    if (second < 0 && day.match(rest).hasMatch()) {
        p.date = rest;
        return p;
    }
    p.stability = second < 0 ? rest : rest.left(second);
    p.date = second < 0 ? QString() : rest.mid(second + 1);
    return p;
}
