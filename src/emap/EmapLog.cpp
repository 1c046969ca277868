/*
 * Defines the logging category object that the header declares.
 */
#include "EmapLog.h"

Q_LOGGING_CATEGORY(lcEmap, "vexa.emap", QtWarningMsg)
