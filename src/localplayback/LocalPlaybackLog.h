#pragma once

#include <QLoggingCategory>

// The local playback logging category, "vexa.localplayback", off below warnings like the others.
Q_DECLARE_LOGGING_CATEGORY(lcLocalPlayback)
