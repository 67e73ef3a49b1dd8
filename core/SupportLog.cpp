/*
 * Defines the category with info and above on by default, debug off.
 */
#include "core/SupportLog.h"

Q_LOGGING_CATEGORY(supportLog, "ostra.support", QtInfoMsg)
