#pragma once

#include <QString>

// What a profile may carry to a gimbal. A profile can come from another
// gimbal: its serial-number code selects the model variant and the firmware
// repository, so it is never written; a port baud rate can cut off whatever
// is attached to that port, so it is written only when the user agreed.
class ProfileCarryRule
{
public:
    enum class Carry {
        Always,   // an ordinary setting
        AskFirst, // written only with the user's consent
        Never,    // identifies this gimbal, or is no parameter of it; never taken from a profile
    };

    static Carry of(const QString &name);
    static bool carried(const QString &name, bool baudRatesAllowed);
};
