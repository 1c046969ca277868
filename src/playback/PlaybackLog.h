#pragma once

#include <QLoggingCategory>

// The remote playback logging category, "vexa.playback", off below warnings like the others.
Q_DECLARE_LOGGING_CATEGORY(lcPlayback)
