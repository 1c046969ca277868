#pragma once

#include <QString>

class QFile;

// Files the client reads at start-up from folders the user controls. Opening a FIFO or a device
// in their place would block start-up for ever, so each is looked at before it is opened.

// True when `path` exists and is not a regular file (after following links): a FIFO, a device,
// a socket or a folder. A missing file or a dangling link is not "something else".
bool isSomethingElseThanAFile(const QString &path);

// Opens `path` for reading without ever blocking: the open itself does not wait for a writer,
// and anything that is not a regular file is refused. `why` receives the reason on failure.
bool openRegularFile(QFile &file, const QString &path, QString *why = nullptr);

// Why `path` cannot be opened to read, asked now through the door (which says a refusal of the
// drive itself): for a library that met a refusal and kept the system's error to itself.
// "refused once" when it opens now.
QString readRefusalNow(const QString &path);

// `path` + `what` + the local time as "yyyyMMdd-hhmmss": the name a file is kept under when
// start-up puts it aside or copies it before a change.
QString stampedName(const QString &path, const char *what);

// Renames `path` to stampedName(path, what) and returns the new name; empty on failure.
QString keepFileAside(const QString &path, const char *what);
