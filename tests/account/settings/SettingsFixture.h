#pragma once

// The settings dialog tests' helpers: an emptied settings ini, its bytes and its keys.

#include "../editor/AccountEditorFixture.h"

#include "UserSettings.h"

#include <QFile>
#include <QSettings>

namespace SettingsFixture {

inline void clearIni()
{
    UserSettingsLocker lock;
    getUserSettings()->clear();
    getUserSettings()->sync();
}

inline QByteArray iniBytes()
{
    syncUserSettings();
    QFile f(userSettingsFileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool hasKey(const QString &key)
{
    UserSettingsLocker lock;
    return getUserSettings()->contains(key);
}

inline QVariant value(const QString &key)
{
    UserSettingsLocker lock;
    return getUserSettings()->value(key);
}

} // namespace SettingsFixture
