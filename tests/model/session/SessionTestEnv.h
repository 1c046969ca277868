#pragma once

// A throw-away environment for the device session tests: HOME, settings and a fresh copy of the
// template database in a temporary folder, the English texts loaded.

#include "AppNames.h"
#include "KVConfig.h"
#include "LanguageTable.h"
#include "SqlConnection.h"
#include "UserSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace SessionTestEnv {

inline QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Before the application object: nothing of the real home is touched.
inline void prepareHome()
{
    qputenv("HOME", tempDir().path().toUtf8());
    homeDirOverride() = tempDir().path();
    programDirOverride() = QStringLiteral(VEXA_PROGRAM_DIR);
    companyName() = QStringLiteral("vexasession");
    appName() = QStringLiteral("vexasession");
    settingsAppName() = QStringLiteral("vexasession/vexasession");
    setUserSettingsRoot(tempDir().filePath(QStringLiteral("config")));
    loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"));
}

inline bool freshDatabase()
{
    SqlConnection::closeThreadConnection();
    const QString db = userDatabaseFileName();
    QDir().mkpath(QFileInfo(db).absolutePath());
    QFile::remove(db);
    if (!QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), db))
        return false;
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

inline bool exec(const QString &sql, const QVariantList &values = {})
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    if (!q.prepare(sql))
        return false;
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning() << sql << q.lastError().text();
        return false;
    }
    return true;
}

inline void setEdition(const QString &company)
{
    KVConfig *config = KVConfig::instance();
    for (unsigned char &flag : config->m_editionFlags)
        flag = 0;
    config->setEdition(company, QStringLiteral("1.0.0"), false);
}

inline void putU32(QByteArray &bytes, int offset, quint32 value)
{
    if (bytes.size() < offset + 4)
        bytes.resize(offset + 4, '\0');
    qToLittleEndian<quint32>(value, bytes.data() + offset);
}

inline void putI16(QByteArray &bytes, int offset, qint16 value)
{
    if (bytes.size() < offset + 2)
        bytes.resize(offset + 2, '\0');
    qToLittleEndian<qint16>(value, bytes.data() + offset);
}

} // namespace SessionTestEnv
