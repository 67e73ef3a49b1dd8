/*
 * Loads named values from a file or standard input and keeps them for the accessors. read() looks
 * at the first non-blank character of the text and goes one of two ways: a profile is handed to
 * ProfileStore by path and the list it returns is turned into entries, while other text is parsed
 * straight from memory. Each failure fills in the error before returning false.
 */
#include "cli/ParameterSource.h"

#include "cli/CliOptions.h"
#include "profiles/ParameterFile.h"
#include "profiles/ProfileStore.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariantList>

#include <cmath>

bool ParameterSource::read(const QString &path, QString *error)
{
    const bool stdio = CliOptions::isStdio(path);
    m_label = stdio ? QStringLiteral("standard input") : path;
    QFile file;
    if (stdio) {
        if (!file.open(stdin, QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read standard input");
            return false;
        }
    } else {
        file.setFileName(path);
        if (!QFileInfo(path).isFile()) {
            *error = QStringLiteral("no such file: %1").arg(path);
            return false;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
            return false;
        }
    }
    // At most one byte past the limit is taken, so an endless input cannot fill memory.
    const QByteArray text = file.read(ParameterFile::kMaxBytes + 1);
    if (text.trimmed().startsWith('<')) {
        m_kind = Kind::Profile;
        // The profile reader takes a path; standard input goes through a private file.
        QString readFrom = path;
        // Declared outside the block below because its destructor deletes the directory, which
        // must still exist when readPairs opens the copy.
        QTemporaryDir scratch;
        if (stdio) {
            readFrom = scratch.filePath(QStringLiteral("standard-input.xml"));
            QFile copy(readFrom);
            if (!scratch.isValid() || !copy.open(QIODevice::WriteOnly) || copy.write(text) != text.size()) {
                *error = QStringLiteral("cannot keep standard input in a temporary file");
                return false;
            }
        }
        QVariantList pairs;
        if (!ProfileStore::readPairs(readFrom, &pairs) || pairs.size() < 2) {
            *error = QStringLiteral("%1 is not a readable profile").arg(m_label);
            return false;
        }
        // Names sit at even positions, values after them; with five items, pairs 0-1 and 2-3 are
        // taken and the last is left out.
        for (int i = 0; i + 1 < pairs.size(); i += 2) {
            bool ok = false;
            const double v = pairs.at(i + 1).toString().toDouble(&ok);
            if (!ok || !std::isfinite(v))
                m_notNumbers << pairs.at(i).toString();
            else
                m_entries.append({pairs.at(i).toString(), v});
        }
        return true;
    }
    m_kind = Kind::ParameterFile;
    QVector<ParameterFile::Entry> entries;
    QString why;
    if (!ParameterFile::parse(text, &entries, &why)) {
        *error = QStringLiteral("%1 is neither a profile nor a parameter file: %2").arg(m_label, why);
        return false;
    }
    m_entries = entries;
    return true;
}
