#include "UserSettings.h"

#include "VexaLog.h"

#include "AppNames.h"
#include "PublishOnce.h"

#include <QAtomicPointer>
#include <QDebug>
#include <QFileInfo>
#include <QSettings>

namespace {

QAtomicPointer<QSettings> g_settings;

QSettings *createSettings()
{
    auto *s = new QSettings(QSettings::IniFormat, QSettings::UserScope, companyName(),
                            settingsAppName());
    if (s->status() == QSettings::FormatError)
        qCWarning(lcFrame) << "settings file is malformed, unreadable entries take their defaults:"
                   << s->fileName();
    return s;
}

// Destroys the object at exit, so pending writes reach the file.
struct SettingsReaper
{
    ~SettingsReaper() { delete g_settings.fetchAndStoreOrdered(nullptr); }
};

} // namespace

QRecursiveMutex &userSettingsMutex()
{
    static QRecursiveMutex m;
    return m;
}

QSettings *getUserSettings()
{
    static SettingsReaper reaper;
    return publishOnce(g_settings, createSettings);
}

QString userSettingsFileName()
{
    UserSettingsLocker lock;
    return getUserSettings()->fileName();
}

QString userSettingsDir()
{
    return QFileInfo(userSettingsFileName()).absolutePath();
}

QString userDatabaseFileName()
{
    QString path = userSettingsFileName();
    if (path.endsWith(QLatin1String(".ini")))
        path.chop(4);
    return path + QStringLiteral(".db");
}

void syncUserSettings()
{
    UserSettingsLocker lock;
    QSettings *s = getUserSettings();
    s->sync();
    if (s->status() != QSettings::NoError)
        qCWarning(lcFrame) << "settings file could not be fully read or written:" << s->fileName()
                   << "status" << s->status();
}

bool dropInstallationSection()
{
    UserSettingsLocker lock;
    QSettings *s = getUserSettings();
    const QString group = QStringLiteral("installation");
    if (!s->childGroups().contains(group))
        return false;
    s->remove(group);
    s->sync();
    return true;
}

void setUserSettingsRoot(const QString &rootDir)
{
    UserSettingsLocker lock;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, rootDir);
    resetUserSettings();
}

void resetUserSettings()
{
    UserSettingsLocker lock;
    delete g_settings.fetchAndStoreOrdered(nullptr);
}
