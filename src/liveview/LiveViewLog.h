#pragma once

#include <QLoggingCategory>

// The live view's logging category, "vexa.liveview", off below warnings like the others.
Q_DECLARE_LOGGING_CATEGORY(lcLiveView)
