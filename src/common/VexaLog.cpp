/*
 * Defines the client's logging categories, one for each subsystem that logs; each takes
 * QtWarningMsg as its threshold, so debug and info lines stay silent until a logging rule turns
 * them on.
 */
#include "VexaLog.h"

Q_LOGGING_CATEGORY(lcCommon, "vexa.common", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFrame, "vexa.frame", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWidgets, "vexa.widgets", QtWarningMsg)
Q_LOGGING_CATEGORY(lcModel, "vexa.model", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDeviceTree, "vexa.devicetree", QtWarningMsg)
Q_LOGGING_CATEGORY(lcMainWindow, "vexa.mainwindow", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAccount, "vexa.account", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDevices, "vexa.devices", QtWarningMsg)
Q_LOGGING_CATEGORY(lcConfig, "vexa.config", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAlarms, "vexa.alarms", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApp, "vexa.app", QtWarningMsg)
