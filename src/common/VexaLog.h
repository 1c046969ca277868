#pragma once

#include <QLoggingCategory>

// One logging category per subsystem, named "vexa.<subsystem>". Only warnings and worse are on
// by default; the rest is switched on with QT_LOGGING_RULES (for example
// "vexa.*.debug=true" or "vexa.model.debug=true"). What the user must know never goes here
// alone: it goes to the screen or the system log.
Q_DECLARE_LOGGING_CATEGORY(lcCommon)
Q_DECLARE_LOGGING_CATEGORY(lcFrame)
Q_DECLARE_LOGGING_CATEGORY(lcWidgets)
Q_DECLARE_LOGGING_CATEGORY(lcModel)
Q_DECLARE_LOGGING_CATEGORY(lcDeviceTree)
Q_DECLARE_LOGGING_CATEGORY(lcMainWindow)
Q_DECLARE_LOGGING_CATEGORY(lcAccount)
Q_DECLARE_LOGGING_CATEGORY(lcDevices)
Q_DECLARE_LOGGING_CATEGORY(lcConfig)
Q_DECLARE_LOGGING_CATEGORY(lcAlarms)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
