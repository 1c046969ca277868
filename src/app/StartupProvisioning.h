#pragma once

#include <QString>

// First-start provisioning of the per-user settings ini and database from the program
// directory's templates, with the merge of what an application update left in "backup".
// Every operation reports a failure as false with a readable reason, so that start-up can end
// with its failure code and say why on the error output.
class StartupProvisioning
{
public:
    // Creates the settings ini from the template when it does not exist yet, and merges a
    // backed-up ini of the same name in when backupDir exists. An existing ini is left alone.
    static bool provisionUserSettings(const QString &iniPath, const QString &templateIni,
                                      const QString &backupDir, QString *error);

    // Creates the database from the template when it does not exist yet and restores a
    // backed-up database of the same name when backupDir exists; a failed restore starts over
    // from the template.
    static bool provisionDatabase(const QString &dbPath, const QString &templateDb,
                                  const QString &backupDir, QString *error);

    // Copies a file into place when it is missing there (the update-check configuration).
    static bool provisionFile(const QString &targetPath, const QString &sourcePath,
                              QString *error);

    // Copies a template and makes the copy readable and writable by its owner, whatever the
    // template's own permissions are.
    static bool copyTemplate(const QString &from, const QString &to, QString *error);

    // The database path for a settings ini path: ".ini" replaced by ".db".
    static QString databasePathFor(const QString &iniPath);
};
