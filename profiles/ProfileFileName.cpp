/*
 * Joins and splits profile file names at the separator; every field is found by its position
 * alone.
 */
#include "profiles/ProfileFileName.h"

const QString ProfileFileName::kSeparator = QStringLiteral("---");

QString ProfileFileName::compose(const QStringList &fields)
{
    return fields.join(kSeparator);
}

QString ProfileFileName::displayName(const QString &fileName)
{
    const int at = fileName.indexOf(kSeparator);
    return at < 0 ? fileName : fileName.left(at);
}

QVariantMap ProfileFileName::fields(const QString &fileName)
{
    // value() gives an empty string past the end, so short names need no check. For
    // "A---Cam---Lens---58---ID---7.8.1.xml" field 5 is "7.8.1.xml" and the firmware "7.8.1".
    const QStringList f = fileName.split(kSeparator);
    QString firmware = f.value(5);
    if (firmware.endsWith(QLatin1String(".xml")))
        firmware.chop(4);
    return {{QStringLiteral("camera"), f.value(1)},
            {QStringLiteral("lens"), f.value(2)},
            {QStringLiteral("model"), f.value(3)},
            {QStringLiteral("firmware"), firmware}};
}

bool ProfileFileName::fieldAccepts(const QString &text)
{
    return !text.contains(QLatin1Char('/')) && !text.contains(kSeparator);
}
