#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// The name a profile file carries: six fields joined by "---", the user's
// name, camera and lens, then the model code, unique id and firmware x.y.z of
// the gimbal it was taken from ("A---Cam---Lens---58---1259920753...---7.8.1.xml").
// Other names (packages, older files) are shown whole.
class ProfileFileName
{
public:
    static const QString kSeparator;

    // The fields joined; the store adds ".xml".
    static QString compose(const QStringList &fields);
    // What the lists show: the first field, or the whole name when it has one only.
    static QString displayName(const QString &fileName);
    // "camera", "lens", "model" and "firmware" (without ".xml"); empty where
    // the name has no such field.
    static QVariantMap fields(const QString &fileName);
    // A typed name, camera or lens never holds "/" or the separator, so the
    // fields come back as they were given.
    static bool fieldAccepts(const QString &text);
};
