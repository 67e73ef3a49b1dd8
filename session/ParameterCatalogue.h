#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// The parameter catalogue as the screens see it: the name written back by
// each slot's control and the limits of a parameter's value editor.
class ParameterCatalogue : public QObject
{
    Q_OBJECT
public:
    explicit ParameterCatalogue(QObject *parent = nullptr);

    // One entry per slot below `count`; "" where no control writes.
    Q_INVOKABLE QStringList namesBySlot(int count) const;
    // For a slot number or a parameter name: { name, index, slot, defined,
    // min, max, decimals, scale }. `defined` is false (and the limits the
    // widest an editor takes) where no limits are recorded; an empty map for
    // a slot without a parameter or an unknown name.
    Q_INVOKABLE QVariantMap editor(const QVariant &slotOrName) const;
};
