#include "profiles/ProfileCarryRule.h"

#include "session/ParameterTable.h"

ProfileCarryRule::Carry ProfileCarryRule::of(const QString &name)
{
    switch (ParameterTable::indexOf(name)) {
    case ParameterTable::kSerialNumber:
        return Carry::Never;
    case ParameterTable::kBaudRateCom2:
    case ParameterTable::kBaudRateCom4:
        return Carry::AskFirst;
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
