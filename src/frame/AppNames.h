#pragma once

#include <QString>

// Process-wide names. Start-up fills each once, before anything reads it; tests may assign them
// directly (every function returns a modifiable reference to its one string).

// Company name from "default.ini"; also the organisation of the settings files.
QString &companyName();
// The executable's complete base name.
QString &appName();
// appName + "/" + lower-case appName: the application of the per-user settings ini.
QString &settingsAppName();
// appName + "/statusConfig": the application of the session file.
QString &statusConfigName();
// Absolute path of "window.png" in the program directory.
QString &windowIconPath();

// The folder of the executable. Empty means the running executable's folder; tests point it at
// the build's program directory.
QString &programDirOverride();
QString programDir();

// The user's home folder, under which the data folder lies. Empty means QDir::homePath(); tests
// point it at a temporary folder so they never touch the real home.
QString &homeDirOverride();
QString homeDir();

// Fills appName, settingsAppName, statusConfigName and windowIconPath from the executable path and
// the program directory; companyName is left to the caller, who reads it from "default.ini".
void initAppNames(const QString &executablePath, const QString &programDirectory);
