#pragma once

#include <QString>

// Names that arrive from the network or the user interface and become file
// names must stay inside their folder.
class PlainFileName
{
public:
    // True for a non-empty name that is not "." or ".." and holds no "/" or "\".
    static bool isPlain(const QString &name);
};
