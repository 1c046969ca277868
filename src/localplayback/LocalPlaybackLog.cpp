/*
 * Gives the category its single definition; debug and info output stays silent unless logging
 * rules enable it.
 */
#include "LocalPlaybackLog.h"

Q_LOGGING_CATEGORY(lcLocalPlayback, "vexa.localplayback", QtWarningMsg)
