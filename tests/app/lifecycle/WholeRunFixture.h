#pragma once

#include "Dialog_Base.h"
#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVSimScript.h"
#include "ProgramDir.h"
#include "SqlConnection.h"
#include "UserDataProvisioning.h"
#include "Widget_Account_NewPassword.h"
#include "Window_Main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantList>

// These tests run start-up itself, which builds its own application object from the process's
// arguments, inside a throw-away home made before anything reads HOME.
namespace wholerun {

inline int argc = 0;
inline char **argv = nullptr;
inline QTemporaryDir *dir = nullptr;

using ProgramDir::autoSuperIni;

inline bool makeProgramDir(const QString &prog, const QByteArray &defaultIni = QByteArray())
{
    return ProgramDir::make(prog, defaultIni);
}

// The settings folder and database this test program's start-up uses: organisation
// "tarvelon", application named after the executable.
inline QString settingsFolder()
{
    const QString base = QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName();
    return dir->filePath(QStringLiteral("home/.config/tarvelon/")) + base;
}
inline QString databasePath()
{
    const QString base = QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName();
    return settingsFolder() + QLatin1Char('/') + base.toLower() + QStringLiteral(".db");
}

// The database start-up will find: the program folder's template copied where this program's
// start-up looks, with the statements run on it over a connection of its own. Returns what
// failed, or an empty string.
inline QString placeDatabase(const QString &prog, const QStringList &statements = {})
{
    const QString dbPath = databasePath();
    if (!QDir().mkpath(settingsFolder()))
        return QStringLiteral("no settings folder");
    if (!copyTemplate(prog + QStringLiteral("/default.db"), dbPath))
        return QStringLiteral("template not copied to ") + dbPath;
    QString failed;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("seed"));
        db.setDatabaseName(dbPath);
        if (!db.open())
            failed = db.lastError().text();
        QSqlQuery q(db);
        for (const QString &sql : statements) {
            if (failed.isEmpty() && !q.exec(sql))
                failed = sql + QStringLiteral(": ") + q.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
    return failed;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The rows of a query on a database file, read over a connection of its own.
inline QList<QVariantList> rows(const QString &dbPath, const QString &sql)
{
    QList<QVariantList> result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("probe"));
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql)) {
                while (q.next()) {
                    QVariantList row;
                    for (int i = 0; i < q.record().count(); ++i)
                        row << q.value(i);
                    result << row;
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return result;
}

// The answer to start-up's dialogs on a new installation with the automatic super user: the
// password dialog gets "chosen-1" once the new database holds the statements' rows (-2 when one
// fails); any other dialog, or one after the main window, is refused.
inline int choosePassword(Dialog_Base &dialog, const QStringList &seedStatements)
{
    auto *content = dialog.findChild<Widget_Account_NewPassword *>();
    if (!content || Window_Main::instance())
        return -1;
    SqlConnection c;
    QSqlQuery &q = c.query();
    for (const QString &sql : seedStatements) {
        if (!q.exec(sql))
            return -2;
    }
    content->passwordEdit()->setText(QStringLiteral("chosen-1"));
    content->confirmEdit()->setText(QStringLiteral("chosen-1"));
    content->okButton()->click();
    return dialog.result();
}

// Puts the device into the group, forwarding its alarms, with each of its channels on the alarm
// strategy; `motion` gets a motion alarm on each channel every 2 s (for 1 s), for the fleet's
// scripts. False when the group does not take the device.
inline bool forwardMotion(KVGroupsModel *groups, KVGroup *group, KVDevice *device,
                          qint64 strategyId, QList<KVSimScript::Event> *motion)
{
    if (groups->addDeviceToGroup(device, groups->indexOfGroup(group), group) != 1)
        return false;
    KVGroupDevice *node = group->groupDeviceOf(device->ID);
    node->setAlarmForwarding(true);
    for (KVGroupChannel *channel : node->groupChannels()) {
        channel->m_alarmConfigID = strategyId;
        channel->m_alarmConfigMark = 1;
        KVSimScript::Event e;
        e.device = device->Name;
        e.kind = KVSimScript::Motion;
        e.channel = channel->NO;
        e.everyMs = 2000;
        e.forMs = 1000;
        motion->append(e);
    }
    return true;
}

// Runs `body` (returning the process's exit code) inside the throw-away home.
template <typename Body>
int inThrowAwayHome(int processArgc, char **processArgv, Body body)
{
    QTemporaryDir home;
    dir = &home;
    qputenv("HOME", home.filePath(QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("home/.config")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("home")));
    argc = processArgc;
    argv = processArgv;
    return body();
}

template <typename Test>
int runInThrowAwayHome(int processArgc, char **processArgv)
{
    return inThrowAwayHome(processArgc, processArgv, [processArgc, processArgv] {
        Test test;
        return QTest::qExec(&test, processArgc, processArgv);
    });
}

} // namespace wholerun
