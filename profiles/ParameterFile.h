#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// The plain parameter file other MAVLink tools read and write: one
// parameter a line, "NAME VALUE" (blanks or a comma between), "#" comments.
// Also reads the ground-station form "SYSID COMPID NAME VALUE TYPE".
// Holds every parameter, identity included, so it serves as a full backup.
class ParameterFile
{
public:
    using Entry = QPair<QString, double>;

    // Larger inputs are not parameter files.
    static constexpr int kMaxBytes = 1 << 20;

    // The entries in file order; false with the first bad line's number and
    // why when the text is not a parameter file (or holds no entry).
    static bool parse(const QByteArray &text, QVector<Entry> *entries, QString *error);
    // `comment` lines go first, each behind "# ". Names padded to 16 columns.
    static QByteArray format(const QVector<Entry> &entries, const QStringList &comment);
    // A value as the file shows it: whole numbers without a fraction.
    static QString valueText(double value);
};
