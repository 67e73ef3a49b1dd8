#pragma once

#include "sim/GimbalModel.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The controller's 90 numbered parameters: names, per-model defaults and the
// current values. Values survive simulated reboots (they live outside the
// boot cycle) and, with a state file, restarts of the program.
class ParameterSet
{
public:
    static constexpr int Count = 90;
    static constexpr int JoyAxisIndex = 63;
    static constexpr int GimbalCompIdIndex = 80;

    explicit ParameterSet(const GimbalModel &model = GimbalModel());

    static const QStringList &names();
    // Index of a name, -1 when unknown. Names travel in 16-byte fields, so a
    // longer name (GIMBAL_OVAN_OFFSET) is known by its first 16 characters too.
    static int indexOf(const QString &name);
    static constexpr int WireNameLength = 16;

    float value(int index) const { return m_values.value(index); }
    void setValue(int index, float value);
    const QVector<float> &values() const { return m_values; }
    // Defaults of the model, with its identity (version, serial code, poles).
    static QVector<float> defaults(const GimbalModel &model);
    void resetToDefaults(const GimbalModel &model);

    // A JSON object of name -> value; unknown names in the file are ignored,
    // identity parameters are always taken from the model.
    bool load(const QString &path, const GimbalModel &model, QString *error = nullptr);
    bool save(const QString &path, QString *error = nullptr) const;

private:
    QVector<float> m_values;
};
