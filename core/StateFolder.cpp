/*
 * Works out the path without creating the folder; a relative $XDG_STATE_HOME is ignored like an
 * unset one.
 */
#include "core/StateFolder.h"

#include <QDir>

QString StateFolder::path()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Korvel/Ostra-Desktop");
}
