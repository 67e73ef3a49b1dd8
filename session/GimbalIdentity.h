#pragma once

#include <QString>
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

    // A value the gimbal has reported: not the never-filled -256, not empty.
    static bool known(const QVariant &value);

    // The unique id from its two halves as the session stores them; empty
    // while either is unknown.
    static QString uniqueId(const QVariant &low, const QVariant &high);
};
