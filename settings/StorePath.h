#pragma once

#include <QString>

// Path rules shared by the file stores: how a file name is joined to its
// folder, when a folder is made, and which names may be used as plain file
// names inside a store's folder.
class StorePath
{
public:
    // folder + "/" + name; no "/" is added when the folder is empty or already ends with one.
    static QString join(const QString &folder, const QString &name);
    // The folder with a trailing "/" (unless empty).
    static QString withSlash(const QString &folder);
    // Creates the folder with its parents when it is missing. False when it cannot exist.
    static bool ensureFolder(const QString &folder);
    // True for a name that stays inside its folder: not empty, not "." or "..",
    // and without "/" or "\" (the latter separates folders where profiles travel to).
    static bool isPlainName(const QString &name);
};
