#pragma once

#include <QString>

// The client's own folders (the data folder and its sub-folders, the settings folder, the
// backups) hold what only their owner may read: passwords sealed in the database, device lists,
// logs, crash reports. Each is made 0700 whatever the mask with every folder missing on the way
// (through the file door: never through a link of another user, never in a folder of another
// user), and one an older version left open to others is closed to them. False, with the reason
// in *why and the log, when the folder is not there afterwards or is not the user's alone to
// write in.
bool ownerOnlyFolder(const QString &folder, QString *why = nullptr);
