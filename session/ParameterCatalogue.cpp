/*
 * Answers lookups into ParameterTable in forms that QML can use, a string list and a variant map.
 * It holds no state of its own, so each call reads the table afresh.
 */
#include "session/ParameterCatalogue.h"

#include "session/ParameterTable.h"

ParameterCatalogue::ParameterCatalogue(QObject *parent)
    : QObject(parent)
{
}

QStringList ParameterCatalogue::namesBySlot(int count) const
{
    // Keeps the count within 0 to 4096: -1 asks for no slots, 5000 for 4096.
    return ParameterTable::namesBySlot(qBound(0, count, 4096));
}

QVariantMap ParameterCatalogue::editor(const QVariant &slotOrName) const
{
    int index = -1;
    int slot = -1;
    // Only a string is taken as a name, so "12" is looked up as a name while the number 12 is a
    // slot.
    if (slotOrName.type() == QVariant::String) {
        index = ParameterTable::indexOf(slotOrName.toString());
        slot = ParameterTable::primarySlot(index);
    } else {
        bool ok = false;
        slot = slotOrName.toInt(&ok);
        if (ok)
            index = ParameterTable::editedAt(slot);
    }
    if (index < 0)
        return {};
    const ParameterTable::Editor e = ParameterTable::editorOf(index);
    return {
        {QStringLiteral("name"), ParameterTable::nameAt(index)},
        {QStringLiteral("index"), index},
        {QStringLiteral("slot"), slot},
        {QStringLiteral("defined"), e.defined},
        {QStringLiteral("min"), e.min},
        {QStringLiteral("max"), e.max},
        {QStringLiteral("decimals"), e.decimals},
        {QStringLiteral("scale"), e.scale},
    };
}
