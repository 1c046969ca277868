#pragma once

#include <QLoggingCategory>

// The debug output of local recording, off below warnings by default.
Q_DECLARE_LOGGING_CATEGORY(lcRecording)
