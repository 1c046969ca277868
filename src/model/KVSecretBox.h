#pragma once

#include <QString>

// Seals secrets that must stay recoverable (a device's login password is sent at every login)
// before they reach the database: AES-256-GCM under a random key of this installation, kept in
// a file readable by the owner only beside the settings. Sealed values read "enc1:" + base64.
class KVSecretBox
{
public:
    static QString seal(const QString &plain);
    // The plain text of a sealed value; a value stored before sealing existed passes through.
    // A value that cannot be opened (other key, damaged) gives an empty text and a warning.
    static QString open(const QString &stored);
    static bool isSealed(const QString &stored);

    // Where the key lives; empty means beside the per-user settings.
    static void setKeyFile(const QString &path);
    static QString keyFile();
    static QString keyFileName();
    // Moves a key file that holds no key (damaged, or not a file) aside, so a new key never
    // replaces it unseen. Returns the kept name; empty when there was nothing to keep.
    static QString setDamagedKeyAside();

    // After an update that replaced the settings folder: the key saved in the backup folder
    // comes back (owner-only) when this installation has none yet and the restored database's
    // sealed passwords open with it; it then leaves the backup folder. True when restored.
    static bool restoreKeyFromBackup(const QString &backupDir, const QString &databasePath);

    // Whether a value failed to open since start (the first failure is reported once).
    static bool anyUnreadable();
};
