/*
 * Converts between parameter text and name/value entries. parse() takes all or nothing: the first
 * bad line empties the list and sets the error, so a caller never gets half a file. format()
 * writes lines that parse() reads back.
 */
#include "profiles/ParameterFile.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace {

// MAVLink names have 16 characters, but this tool's table holds longer ones.
bool plausibleName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return re.match(name).hasMatch();
}

} // namespace

bool ParameterFile::parse(const QByteArray &text, QVector<Entry> *entries, QString *error)
{
    entries->clear();
    if (text.size() > kMaxBytes) {
        *error = QStringLiteral("larger than %1 bytes, not a parameter file").arg(kMaxBytes);
        return false;
    }
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also removes the "\r" that splitting at "\n" leaves on files with Windows line
        // ends.
        const QString line = QString::fromUtf8(lines.at(i)).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList fields = QString(line)
                                 .replace(QLatin1Char(','), QLatin1Char(' '))
                                 .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // The ground-station form: system, component, name, value, type.
        bool sysOk = false, compOk = false;
        // "1 1 RATE 0.5 9" becomes "RATE 0.5". If either of the first two fields is no integer,
        // all five stay and the line is refused below.
        if (fields.size() == 5) {
            fields.at(0).toInt(&sysOk);
            fields.at(1).toInt(&compOk);
            if (sysOk && compOk)
                fields = fields.mid(2, 2);
        }
        bool numeric = false;
        const double value = fields.size() == 2 ? fields.at(1).toDouble(&numeric) : 0;
        if (fields.size() != 2 || !plausibleName(fields.at(0)) || !numeric || !std::isfinite(value)) {
            *error = QStringLiteral("line %1 is not NAME VALUE: \"%2\"").arg(i + 1).arg(line.left(80));
            entries->clear();
            return false;
        }
        entries->append({fields.at(0), value});
    }
    if (entries->isEmpty()) {
        *error = QStringLiteral("holds no parameter");
        return false;
    }
    return true;
}

QString ParameterFile::valueText(double value)
{
    // Whole numbers take the integer path because 'g' with 9 digits would print 1e12 as "1e+12".
    // The bound keeps the cast within qint64.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 9);
}

QByteArray ParameterFile::format(const QVector<Entry> &entries, const QStringList &comment)
{
    QByteArray out;
    for (const QString &c : comment)
        out += "# " + c.toUtf8() + '\n';
    // Padding does not shorten longer names, so the added blank is what keeps name and value
    // apart.
    for (const Entry &e : entries)
        out += e.first.leftJustified(16).toUtf8() + ' ' + valueText(e.second).toUtf8() + '\n';
    return out;
}
