#pragma once

// The throw-away environment the model tests share: HOME, settings and a fresh copy of the
// template database in a temporary folder, the English texts loaded, and statements with bound
// values for seeding rows.

#include "AppNames.h"
#include "LanguageTable.h"
#include "SqlConnection.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

namespace ModelTestEnv {

inline QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Before the application object, so that nothing of the real home is touched. Each test family
// names its own settings folder.
inline void prepareHome(const QString &name)
{
    qputenv("HOME", tempDir().path().toUtf8());
    homeDirOverride() = tempDir().path();
    programDirOverride() = QStringLiteral(VEXA_PROGRAM_DIR);
    companyName() = name;
    appName() = name;
    settingsAppName() = name + QLatin1Char('/') + name;
    setUserSettingsRoot(tempDir().filePath(QStringLiteral("config")));
    loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"));
}

// The user database replaced by a fresh copy of the template.
inline bool freshDatabase()
{
    SqlConnection::closeThreadConnection();
    const QString db = userDatabaseFileName();
    QDir().mkpath(QFileInfo(db).absolutePath());
    QFile::remove(db);
    return copyTemplate(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), db);
}

// Runs one statement with bound values; a failure is printed with the statement and reported
// through ok.
inline QSqlQuery query(const QString &sql, const QVariantList &values = {}, bool *ok = nullptr)
{
    SqlConnection conn;
    QSqlQuery q(conn.database());
    bool done = q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    done = done && q.exec();
    if (!done)
        qWarning() << "statement failed:" << sql << q.lastError().text();
    if (ok)
        *ok = done;
    return q;
}

// The ID of the inserted row, or -1.
inline qint64 insertRow(const QString &sql, const QVariantList &values = {})
{
    bool ok = false;
    const QSqlQuery q = query(sql, values, &ok);
    return ok ? q.lastInsertId().toLongLong() : -1;
}

} // namespace ModelTestEnv
