#pragma once

#include "AppNames.h"
#include "SqlConnection.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

// A private copy of the template database, reached the way the client reaches it: through the
// per-user settings folder, so that every thread's own connection opens the same file.
class LogDbFixture
{
public:
    // The settings folder (and with it the database) below `root`, or below a folder of its own.
    bool setUp(const QString &root = QString())
    {
        if (!m_dir.isValid())
            return false;
        companyName() = QStringLiteral("testco");
        appName() = QStringLiteral("vexa");
        settingsAppName() = QStringLiteral("vexa/vexa");
        statusConfigName() = QStringLiteral("vexa/statusConfig");
        setUserSettingsRoot(root.isEmpty() ? m_dir.path() : root);
        const QString db = userDatabaseFileName();
        QDir().mkpath(QFileInfo(db).absolutePath());
        QFile::remove(db);
        if (!copyTemplate(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), db))
            return false;
        SqlConnection::closeThreadConnection();
        return exec("INSERT INTO TUser (ID, Name, Type) VALUES (1, 'admin', 0)")
               && exec("INSERT INTO TUser (ID, Name, Type, ParentUserID) VALUES (2, 'op', 1, 1)")
               && exec("INSERT INTO TUser (ID, Name, Type, ParentUserID)"
                       " VALUES (3, 'child', 2, 2)")
               && exec("INSERT INTO TUser (ID, Name, Type, ParentUserID)"
                       " VALUES (4, 'other', 2, 1)")
               && exec("INSERT INTO TGroup (ID, Name, OrderNum) VALUES (10, 'Lobby', 0)")
               && exec("INSERT INTO TGroupDevice (ID, Name, GroupID, OrderNum)"
                       " VALUES (20, 'Gate', 10, 0)")
               && exec("INSERT INTO TGroupChannel (ID, Name, GroupDeviceID, \"NO\", OrderNum)"
                       " VALUES (30, 'Door', 20, 0, 0)");
    }

    static bool exec(const char *sql)
    {
        SqlConnection conn;
        if (!conn.query().exec(QString::fromUtf8(sql))) {
            qWarning() << sql << conn.query().lastError().text();
            return false;
        }
        return true;
    }

    static int count(const QString &sql)
    {
        SqlConnection conn;
        QSqlQuery q(conn.database());
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // Every row of the three log tables: a count that a purge or a refused write shows in.
    static int allLogRows()
    {
        return count(QStringLiteral("SELECT (SELECT COUNT(*) FROM TSystemLog) + (SELECT"
                                    " COUNT(*) FROM TAlarmLog) + (SELECT COUNT(*) FROM"
                                    " TOperationLog)"));
    }

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
