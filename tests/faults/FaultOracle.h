#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

// What a life must leave behind whatever file call failed in it, checked once a clean start
// followed: the operator's own files and settings keys, one row for each record file, nothing
// set aside as unreadable that was never read and found unparsable. The folders are those of
// one life (FaultSweep makes them).
class FaultOracle
{
public:
    explicit FaultOracle(const QString &lifeRoot) : m_root(lifeRoot) {}

    QString settingsFolder() const
    {
        return m_root + QStringLiteral("/home/.config/tarvelon/tests_faults");
    }
    QString iniPath() const { return settingsFolder() + QStringLiteral("/tests_faults.ini"); }
    QString databasePath() const { return settingsFolder() + QStringLiteral("/tests_faults.db"); }
    QString driveRoot() const { return m_root + QStringLiteral("/drive"); }

    // Copies an operator keeps beside the settings and on the save drive, under names the
    // client never makes, and a settings file of the operator's keys.
    void plant() const
    {
        QDir().mkpath(settingsFolder());
        QDir().mkpath(driveRoot());
        const QMap<QString, QByteArray> files = operatorFiles();
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QFile f(it.key());
            if (f.open(QIODevice::WriteOnly))
                f.write(it.value());
        }
        QFile ini(iniPath());
        if (ini.open(QIODevice::WriteOnly))
            ini.write(operatorIni());
    }

    // The breaches found, each a line; empty when the life kept every rule.
    QStringList breaches() const
    {
        QStringList found;
        const QMap<QString, QByteArray> files = operatorFiles();
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QFile f(it.key());
            if (!f.open(QIODevice::ReadOnly))
                found << QStringLiteral("operator file gone: ") + relative(it.key());
            else if (f.readAll() != it.value())
                found << QStringLiteral("operator file changed: ") + relative(it.key());
        }
        const QStringList lost = lostKeys();
        if (!lost.isEmpty())
            found << QStringLiteral("operator keys lost: %1 of %2 (%3)")
                         .arg(lost.size())
                         .arg(kOperatorKeys)
                         .arg(lost.mid(0, 3).join(QStringLiteral(", ")));
        for (const QString &aside : setAside())
            found << QStringLiteral("set aside without a parse failure: ") + relative(aside);
        const QSet<QString> records = recordFiles();
        QString why;
        const QSet<QString> rows = recordRows(&why);
        if (!why.isEmpty()) {
            found << QStringLiteral("record rows not readable: ") + why;
        } else {
            for (const QString &f : records - rows)
                found << QStringLiteral("record file without a row: ") + relative(f);
            for (const QString &r : rows - records)
                found << QStringLiteral("record row without a file: ") + relative(r);
        }
        return found;
    }

    // The record files on the save drive: what the client names, not the operator's notes.
    QSet<QString> recordFiles() const
    {
        QSet<QString> files;
        QDirIterator it(driveRoot(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (isRecordName(it.fileName()))
                files.insert(QFileInfo(path).absoluteFilePath());
        }
        return files;
    }

    static bool isRecordName(const QString &name)
    {
        return name.endsWith(QLatin1String(".rf"));
    }

private:
    static constexpr int kOperatorKeys = 40;

    QMap<QString, QByteArray> operatorFiles() const
    {
        const QString s = settingsFolder() + QLatin1Char('/');
        QMap<QString, QByteArray> files;
        for (const char *name : {"tests_faults.db.backup", "tests_faults.ini.before",
                                 "tests_faults.db.201612", "device.key.backup",
                                 "tests_faults.ini.old", "tests_faults.ini.orig",
                                 "tests_faults.ini~", "tests_faults.db.Ab3xQ9", "notes.txt"})
            files.insert(s + QLatin1String(name), QByteArray("the operator's own copy: ") + name);
        files.insert(driveRoot() + QStringLiteral("/notes.txt"), "the operator's drive notes");
        return files;
    }

    static QByteArray operatorIni()
    {
        // What the first start of the installation copied from its template, and the keys of
        // the operator's own.
        QByteArray text("[function-customize]\ncompany_name=tarvelon\nLanguageCurrent=1\n"
                        "auto_create_super=true\n[operator]\n");
        for (int i = 1; i <= kOperatorKeys; ++i)
            text += QByteArray("key") + QByteArray::number(i) + "=value " + QByteArray::number(i)
                    + "\n";
        return text;
    }

    QStringList lostKeys() const
    {
        QStringList lost;
        if (!QFileInfo::exists(iniPath())) {
            lost << QStringLiteral("the whole file");
            for (int i = 1; i < kOperatorKeys; ++i)
                lost << QString();
            return lost;
        }
        QSettings ini(iniPath(), QSettings::IniFormat);
        for (int i = 1; i <= kOperatorKeys; ++i) {
            const QString key = QStringLiteral("operator/key%1").arg(i);
            if (ini.value(key).toString() != QStringLiteral("value %1").arg(i))
                lost << key;
        }
        return lost;
    }

    // No fault here corrupts a byte: whatever is set aside as unreadable was never unreadable.
    QStringList setAside() const
    {
        QStringList found;
        QDirIterator it(m_root + QStringLiteral("/home"), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileName().contains(QLatin1String(".unreadable")))
                found << path;
        }
        return found;
    }

    QSet<QString> recordRows(QString *why) const
    {
        QSet<QString> rows;
        const QString name = QStringLiteral("oracle-") + QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(databasePath());
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            QSqlQuery q(db);
            if (!QFileInfo::exists(databasePath())) {
                if (!recordFiles().isEmpty())
                    *why = QStringLiteral("no database");
            } else if (!db.open() || !q.exec(QStringLiteral("SELECT filePath FROM "
                                                          "TLocalRecordFileInfo")))
                *why = q.lastError().text();
            while (q.next())
                rows.insert(QFileInfo(QDir::fromNativeSeparators(q.value(0).toString()))
                                .absoluteFilePath());
        }
        QSqlDatabase::removeDatabase(name);
        return rows;
    }

    QString relative(const QString &path) const
    {
        return QDir(m_root).relativeFilePath(path);
    }

    QString m_root;
};
