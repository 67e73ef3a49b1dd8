#pragma once

#include <QObject>
#include <QVariant>
#include <QVector>

// The order of versions: the application's own, the firmware of a gimbal and
// of a release. A version is a text such as "7.10.0", "v1.2.3_Beta" or
// "1.4.9.6", or a list of its parts; it compares number by number, never as
// text (7.10.0 is newer than 7.9.0). Parts missing at the end count as 0, so
// "1.4.0" and "1.4" are the same version and neither is an update of the other.
// The screens reach it as the QML singleton `Versions`.
class VersionNumber : public QObject
{
    Q_OBJECT
public:
    explicit VersionNumber(QObject *parent = nullptr);

    // The numbers of a version: a leading "v" is dropped and each part counts
    // by its leading digits ("3_Beta" is 3, "4-rc1" is 4, "" is 0).
    static QVector<qlonglong> parts(const QVariant &version);
    // -1, 0 or 1 as a is older than, the same as or newer than b.
    Q_INVOKABLE static int compare(const QVariant &a, const QVariant &b);
    Q_INVOKABLE static bool isNewer(const QVariant &candidate, const QVariant &current);
};
