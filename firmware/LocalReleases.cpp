/*
 * Lists the release folders under a repository folder and labels each one against the connected
 * gimbal. rows gathers name, note and image for each folder first, then sorts, and only then
 * builds the maps, calling actionFor with the parsed version and stability. Nothing is kept
 * between calls, so each call reads the disk again.
 */
#include "firmware/LocalReleases.h"

#include "core/VersionNumber.h"
#include "firmware/ReleaseFolder.h"
#include "session/GimbalIdentity.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QVariantMap>

#include <algorithm>

namespace {

struct Row
{
    QString name;
    ReleaseFolder::Parts parts;
    QString note;
    QString path;
    // Place in the name listing, which breaks ties when the rows are sorted.
    int order = 0;
};

QString noteOf(const QString &folder)
{
    QFile note(folder + QStringLiteral("/ReleaseNote.txt"));
    // Without a readable note the text is empty and the row is still listed.
    return note.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(note.readAll()) : QString();
}

QString firstImageOf(const QString &folder)
{
    // Subfolders are searched too, and the first hit in the iterator's own order is taken.
    QDirIterator it(folder, {QStringLiteral("*.hex")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

} // namespace

QString LocalReleases::actionFor(const QString &releaseVersion, const QString &releaseStability,
                                 const QString &gimbalVersion, const QString &gimbalStability)
{
    const int c = VersionNumber::compare(gimbalVersion, releaseVersion);
    // A gimbal on 1.3.0 and a release 1.2.0 give DOWNGRADE whatever their stability words are.
    if (c != 0)
        return c > 0 ? QStringLiteral("DOWNGRADE") : QStringLiteral("UPGRADE");
    const int r = GimbalIdentity::stabilityIndex(releaseStability);
    // An unknown word has index -1, and only the gimbal's is raised to 0. A Beta release for an
    // Official gimbal of the same version gives r > g and so DOWNGRADE.
    const int g = qMax(0, GimbalIdentity::stabilityIndex(gimbalStability));
    if (r == g)
        return QStringLiteral("CURRENT");
    // A release without a known word sorts as -1, before Official: an upgrade.
    return r > g ? QStringLiteral("DOWNGRADE") : QStringLiteral("UPGRADE");
}

QVariantList LocalReleases::rows(const QString &repositoryFolder, const QString &gimbalVersion,
                                 const QString &gimbalStability)
{
    const QDir root(repositoryFolder);
    const QStringList names = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    QVector<Row> rows;
    for (int i = 0; i < names.size(); ++i) {
        const QString folder = root.filePath(names.at(i));
        // Each release's own note and image: a folder without a note leaves
        // the others' notes where they belong.
        rows.append({names.at(i), ReleaseFolder::parse(names.at(i)), noteOf(folder), firstImageOf(folder), i});
    }
    // Newest version first; a tie goes to the later date, then the later name.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        const int c = VersionNumber::compare(a.parts.version, b.parts.version);
        if (c != 0)
            return c > 0;
        if (a.parts.date != b.parts.date)
            return a.parts.date > b.parts.date;
        // The order grows with the name, so the greater one goes first; it differs in every row,
        // so no two rows compare equal.
        return a.order > b.order;
    });
    QVariantList out;
    for (const Row &r : rows) {
        out.append(QVariantMap{
            {QStringLiteral("name"), r.name},
            {QStringLiteral("version"), r.parts.version},
            {QStringLiteral("stability"), r.parts.stability},
            {QStringLiteral("date"), r.parts.date},
            {QStringLiteral("note"), r.note},
            {QStringLiteral("path"), r.path},
            {QStringLiteral("action"), actionFor(r.parts.version, r.parts.stability, gimbalVersion, gimbalStability)},
        });
    }
    return out;
}
