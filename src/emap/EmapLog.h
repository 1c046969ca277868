#pragma once

#include <QLoggingCategory>

// The E-map's logging category, "vexa.emap", off below warnings like the others.
Q_DECLARE_LOGGING_CATEGORY(lcEmap)
