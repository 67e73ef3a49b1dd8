/*
 * Looks a parameter name up in the catalogue and sorts it by its index; carried() combines that
 * with the user's consent.
 */
#include "profiles/ProfileCarryRule.h"

#include "session/ParameterTable.h"

ProfileCarryRule::Carry ProfileCarryRule::of(const QString &name)
{
    const int index = ParameterTable::indexOf(name);
    // A name the catalogue does not know is no parameter of this gimbal.
    if (index < 0)
        return Carry::Never;
    switch (index) {
    case ParameterTable::kSerialNumber:
        return Carry::Never;
    case ParameterTable::kBaudRateCom2:
    case ParameterTable::kBaudRateCom4:
        return Carry::AskFirst;
    // A parameter added to the table is carried without asking unless it gets its own case above.
    default:
        return Carry::Always;
    }
}

bool ProfileCarryRule::carried(const QString &name, bool baudRatesAllowed)
{
    switch (of(name)) {
    case Carry::Always:
        return true;
    case Carry::AskFirst:
        return baudRatesAllowed;
    case Carry::Never:
        return false;
    }
    return false;
}
