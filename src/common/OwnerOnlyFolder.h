#pragma once

#include <QString>

// The client's own folders (the data folder and its sub-folders, the settings folder, the
// backups) hold what only their owner may read: passwords sealed in the database, device lists,
// logs, crash reports. Each is made 0700 with every folder missing on the way, and one an older
// version left open to others is closed to them (only when the calling user owns it). False
// when the folder is not there afterwards.
bool ownerOnlyFolder(const QString &folder);
