#pragma once

#include "WindowStatus.h"

#include <QList>
#include <QString>

// The session file: an ini of the organisation companyName() and the application
// statusConfigName(), written when the main window closes and read while it is built.

// Replaces the whole session with the given windows, whole or not at all: empty, or why the file
// could not be written (the one there before is then unchanged).
QString saveUiStatus(const QList<WindowStatus> &windows);
// A session at the shell's own bounds writes well under a megabyte; a larger file is not read
// (the settings library would read it whole, with no window shown meanwhile).
constexpr qint64 kMaxSessionFileBytes = 16 * 1024 * 1024;

// Reads the session back; empty when there is none. A damaged file is read as far as it is
// valid: wrong types read as null values, pages of unknown kinds are skipped and the number of
// entries read at each level is bounded. A file over kMaxSessionFileBytes is not read but kept
// aside under a stamped name, whose path goes to `keptAside` when given.
QList<WindowStatus> loadUiStatus(QString *keptAside = nullptr);

// Where the file lies (for diagnostics and tests).
QString sessionFileName();
