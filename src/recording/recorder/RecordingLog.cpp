/*
 * Defines the logging category that the recording code passes to qCDebug and execLogged.
 */
#include "RecordingLog.h"

Q_LOGGING_CATEGORY(lcRecording, "vexa.recording", QtWarningMsg)
