#pragma once

#include <QString>

// The folder a downloaded release is kept in, named after its tag and the day
// its image was published: "v1.2.3_Official_2021-05-10" (a tag without its
// stability word gives "v7.8.1_2024-01-10"). Read back, it gives the row the
// upgrade screen lists.
class ReleaseFolder
{
public:
    struct Parts
    {
        QString version;   // "1.2.3": the text after the tag's first character, up to the first "_"
        QString stability; // "Official", "Beta", ...; empty when the tag has none
        QString date;      // "2021-05-10"; empty when the name has none
    };

    static QString name(const QString &tag, const QString &updatedAt);
    static Parts parse(const QString &name);
};
