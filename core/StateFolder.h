#pragma once

#include <QString>

// The program's state folder ($XDG_STATE_HOME, else ~/.local/state, then
// Korvel/Ostra-Desktop): the text log and the session recordings live there.
class StateFolder
{
public:
    static QString path();
};
