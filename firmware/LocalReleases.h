#pragma once

#include <QString>
#include <QVariantList>

// The releases kept on this computer for one model, as the automatic upgrade
// screen lists them: one row per release folder, newest first, each with what
// its button does to the connected gimbal.
class LocalReleases
{
public:
    // Rows of a repository folder: "name", "version", "stability", "date",
    // "note" (the folder's ReleaseNote.txt), "path" (its first image, empty
    // when it has none) and "action". The gimbal's version is "x.y.z" and its
    // stability a word, as the gimbal model gives them.
    static QVariantList rows(const QString &repositoryFolder, const QString &gimbalVersion,
                             const QString &gimbalStability);

    // "UPGRADE", "DOWNGRADE" or "CURRENT": the version numbers decide, then
    // the stability (Official, Alpha, Beta, Preview in that order; a gimbal
    // word outside them counts as Official, a release's as above them all).
    static QString actionFor(const QString &releaseVersion, const QString &releaseStability,
                             const QString &gimbalVersion, const QString &gimbalStability);
};
