#pragma once

#include <QString>

// Removes a file the client made (a scratch copy, a note, a lock, a socket it left). A removal
// the drive refuses is said in the log with the drive's reason, as every refused write is;
// nothing there is no refusal. True when the name is gone.
bool removeOwnFile(const QString &path, const char *what);
