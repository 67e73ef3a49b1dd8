#pragma once

#include <QString>

// Path rules shared by the file stores: how a file name is joined to its
// folder and when a folder is made. (Which names are plain file names is
// PlainFileName's job.)
class StorePath
{
public:
    // folder + "/" + name; no "/" is added when the folder is empty or already ends with one.
    static QString join(const QString &folder, const QString &name);
    // The folder with a trailing "/" (unless empty).
    static QString withSlash(const QString &folder);
    // Creates the folder with its parents when it is missing. False when it cannot exist.
    static bool ensureFolder(const QString &folder);
};
