/*
 * Judges a name by its characters alone; a backslash is refused on every platform, not just on
 * Windows.
 */
#include "core/PlainFileName.h"

bool PlainFileName::isPlain(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}
