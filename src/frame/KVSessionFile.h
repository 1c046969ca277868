#pragma once

#include "WindowStatus.h"

#include <QList>
#include <QString>

// The session file: an ini of the organisation companyName() and the application
// statusConfigName(), written when the main window closes and read while it is built.

// Replaces the whole session with the given windows.
void saveUiStatus(const QList<WindowStatus> &windows);
// Reads the session back; empty when there is none. A damaged file is read as far as it is
// valid: wrong types read as null values, pages of unknown kinds are skipped and the number of
// entries read at each level is bounded.
QList<WindowStatus> loadUiStatus();

// Where the file lies (for diagnostics and tests).
QString sessionFileName();
