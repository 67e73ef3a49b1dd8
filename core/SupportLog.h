#pragma once

#include <QLoggingCategory>

// What a support person asks for: connection attempts and results, the
// gimbal's model and firmware, flashing steps, errors. Every layer writes
// with qCInfo(supportLog) / qCWarning(supportLog); the program sends these
// lines to its log file. Never a password or another secret.
Q_DECLARE_LOGGING_CATEGORY(supportLog)
