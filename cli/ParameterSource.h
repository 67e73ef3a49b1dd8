#pragma once

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// Parameter values from a file for load and diff: a profile (XML, the
// window's format) or a parameter file (NAME VALUE lines), told apart by
// their text; "-" reads standard input.
class ParameterSource
{
public:
    enum class Kind {
        Profile,
        ParameterFile
    };
    using Entry = QPair<QString, double>;

    // False with the reason in `error`.
    bool read(const QString &path, QString *error);

    Kind kind() const { return m_kind; }
    QString label() const { return m_label; }
    // In file order, names as the file spells them.
    const QVector<Entry> &entries() const { return m_entries; }
    // Profile pairs whose value is not a number (never written).
    const QStringList &notNumbers() const { return m_notNumbers; }

private:
    Kind m_kind = Kind::Profile;
    QString m_label;
    QVector<Entry> m_entries;
    QStringList m_notNumbers;
};
