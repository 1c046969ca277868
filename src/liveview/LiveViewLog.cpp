/*
 * Defines the live view's logging category; Qt's logging rules can still enable lower levels.
 */
#include "LiveViewLog.h"

Q_LOGGING_CATEGORY(lcLiveView, "vexa.liveview", QtWarningMsg)
