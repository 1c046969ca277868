#pragma once

#include <QString>

// First-start provisioning of the per-user settings ini and database from the program directory's
// templates ("default.ini", "default.db"), with the merge of copies that an application update
// left in the data folder's "backup" folder. Both files are created readable and writable by their
// owner only. False means start-up cannot continue.

// Creates the settings ini when it is missing: folder, copy of "default.ini", merge of the
// backed-up ini, reread. An existing ini is left untouched.
bool provisionUserSettings(const QString &programDirectory, const QString &backupDirectory);

// Creates the database when it is missing: copy of "default.db", restore of the backed-up database
// (a failed restore starts again from the template). An existing database that SQLite cannot read
// is renamed aside and replaced by a fresh copy of the template; movedAside then receives the
// path under which the old file was kept, for start-up to tell the user.
bool provisionUserDatabase(const QString &programDirectory, const QString &backupDirectory,
                           QString *movedAside = nullptr);

// Copies a template to `target` and makes the copy owner read/write only.
bool copyTemplate(const QString &templatePath, const QString &target);

// True when SQLite can read the file's catalogue and it holds at least one table.
bool isReadableDatabase(const QString &path);
