#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// The gimbal's identity in the words the information page and the command
// line use: model name, firmware text, unique id and module versions, from
// the values the gimbal reported. The screens read them from the gimbal model.
class GimbalIdentity
{
public:
    // Display name of a model code, refined by the serial-number code and the
    // base mode; "Unknown" for codes the catalogue does not name.
    static QString modelName(int code, int serialCode, int baseMode);

    // "x.y.z - Official" (Alpha, Beta, Preview by the bits above z); "---"
    // while a part is unknown or the version is 0.0.0.
    static QString firmwareText(const QVariant &x, const QVariant &y, const QVariant &zField);
    // "Official", "Alpha", "Beta", "Preview"; empty for anything else.
    static QString stabilityName(int zField);
    // 0 to 3 for those words, in that order; -1 for any other.
    static int stabilityIndex(const QString &word);

    // A value the gimbal has reported: not the never-filled -256, not empty.
    static bool known(const QVariant &value);

    // "x.y.z", numbers only (z is the low six bits of its field); empty while
    // a part is unknown or the version is 0.0.0. Compare it with VersionNumber.
    static QString firmwareVersion(const QVariant &x, const QVariant &y, const QVariant &zField);

    // "w0 - w1 - w2 - w3 - w4 - w5", the six words of the gimbal's unique id.
    static QString uniqueId(const quint16 (&words)[6]);
    // The two lines the information page shows the unique id in,
    // "w0 - w1 - w2 -" and "w3 - w4 - w5"; empty for anything but a whole id.
    static QStringList uniqueIdLines(const QString &id);
};
