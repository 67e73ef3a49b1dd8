/*
 * Turns versions into lists of numbers and orders them: compare() runs both sides through parts(),
 * and isNewer() asks compare() for a result above zero. No input is refused: a part without
 * leading digits becomes 0, so an empty version equals "0".
 */
#include "core/VersionNumber.h"

#include <QStringList>

namespace {

qlonglong leadingNumber(const QString &part)
{
    const QString t = part.trimmed();
    int digits = 0;
    // Any 18 digits fit a qlonglong; a longer number could overflow, and toLongLong() would then
    // give 0.
    while (digits < t.size() && digits < 18 && t.at(digits).isDigit())
        ++digits;
    return digits == 0 ? 0 : t.left(digits).toLongLong();
}

} // namespace

VersionNumber::VersionNumber(QObject *parent)
    : QObject(parent)
{
}

QVector<qlonglong> VersionNumber::parts(const QVariant &version)
{
    QStringList list;
    // The type check keeps a text on the splitting branch, whatever list conversion QVariant may
    // offer for it.
    if (version.canConvert<QVariantList>() && version.type() != QVariant::String) {
        for (const QVariant &part : version.toList())
            list.append(part.toString());
    } else {
        QString text = version.toString().trimmed();
        if (text.startsWith(QLatin1Char('v')) || text.startsWith(QLatin1Char('V')))
            text.remove(0, 1);
        list = text.split(QLatin1Char('.'));
    }
    QVector<qlonglong> out;
    out.reserve(list.size());
    for (const QString &part : list)
        out.append(leadingNumber(part));
    return out;
}

int VersionNumber::compare(const QVariant &a, const QVariant &b)
{
    const QVector<qlonglong> x = parts(a);
    const QVector<qlonglong> y = parts(b);
    const int n = qMax(x.size(), y.size());
    for (int i = 0; i < n; ++i) {
        // "1.4" against "1.4.1" compares 1, 4, 0 with 1, 4, 1: the third place differs, so the
        // result is -1.
        const qlonglong p = i < x.size() ? x.at(i) : 0;
        const qlonglong q = i < y.size() ? y.at(i) : 0;
        if (p != q)
            return p > q ? 1 : -1;
    }
    return 0;
}

bool VersionNumber::isNewer(const QVariant &candidate, const QVariant &current)
{
    return compare(candidate, current) > 0;
}
