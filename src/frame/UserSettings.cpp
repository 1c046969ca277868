#include "UserSettings.h"

#include "VexaLog.h"

#include "AppNames.h"
#include "PublishOnce.h"
#include "RegularFile.h"
#include "SettingsFile.h"

#include <QAtomicPointer>
#include <QDebug>
#include <QFileInfo>
#include <QFile>
#include <QSet>
#include <QSettings>
#include <QStringDecoder>
#include <QUuid>

#include <utility>

#include <sys/stat.h>

namespace {

QAtomicPointer<SettingsFile> g_settings;
QList<SettingsKeptAside> g_keptAside;
// Settings files whose failed read was told.
QSet<QString> g_toldUnread;

SettingsFile *openSettings()
{
    // Read with the client's own ini reader and written whole through the file door, in the
    // ini syntax of every earlier version. A change is written once the event loop comes round;
    // nothing is written at the process's end but what the shutdown writes and says.
    return new SettingsFile(userIniFileFor(settingsAppName()), &userSettingsMutex());
}

void keepAside(const QString &path, const char *what, bool tooLarge = false)
{
    const QString kept = keepFileAside(path, what);
    if (!kept.isEmpty()) {
        qCWarning(lcFrame) << "settings file" << path << "kept aside as" << kept;
        g_keptAside.append({kept, tooLarge, QString(), QString(), QString()});
    }
}

// The settings library reads nearly anything as an ini without complaint: a file with NUL
// bytes, or one that is not UTF-8 and gave no key at all, is not one the client wrote.
bool looksLikeText(const QString &path, bool noKeys)
{
    QFile f;
    if (!openRegularFile(f, path))
        return true; // missing: nothing to judge
    const QByteArray content = f.readAll();
    if (content.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(content);
    Q_UNUSED(text);
    return !(utf8.hasError() && noKeys);
}

SettingsFile *createSettings()
{
    // Looked at before it is read: a FIFO there is kept aside rather than read.
    const QString path = userIniFileFor(settingsAppName());
    // A link at the name is not the client's file: kept aside itself (what it leads to is not
    // touched), and the client's own file is made in its place.
    if (QFileInfo(path).isSymLink())
        keepAside(path, ".unreadable-");
    else if (isSomethingElseThanAFile(path))
        keepAside(path, ".not-a-file-");
    else if (QFileInfo(path).size() > kMaxSettingsFileBytes)
        keepAside(path, ".too-large-", true);
    SettingsFile *s = openSettings();
    const SettingsFile::ReadReport read = s->readReport();
    if (read.openMode != 0) {
        const QString mode = QString::number(read.openMode, 8).rightJustified(4, u'0');
        if (read.closeError.isEmpty())
            qCWarning(lcFrame).noquote() << "settings file" << path << "was open to others (mode"
                                         << mode << "): closed to its owner";
        else
            qCWarning(lcFrame).noquote() << "settings file" << path << "is open to others (mode"
                                         << mode << ") and could not be closed:"
                                         << read.closeError;
        // Others could change it: a notice too. Only read by others: the log row says it.
        if ((read.openMode & (S_IWGRP | S_IWOTH)) != 0 || !read.closeError.isEmpty())
            g_keptAside.append({QString(), false, QString(), mode, read.closeError});
    }
    if (!read.ioError.isEmpty() && (QFileInfo::exists(path) || QFileInfo(path).isSymLink())) {
        // Its bytes were not read, or they are not the user's: nothing says they are damaged.
        // The file stays where it is, and nothing is written over it while it cannot be read.
        // Told once: an object made again on the unchanged file is given what was read before.
        if (!g_toldUnread.contains(path)) {
            g_toldUnread.insert(path);
            qCWarning(lcFrame) << "settings file" << path << "could not be read:"
                               << read.ioError;
            g_keptAside.append({QString(), false, read.ioError, QString(), QString()});
        }
    } else if ((read.read && !read.whole) || !looksLikeText(path, s->allKeys().isEmpty())) {
        // Its entries would silently take their defaults: the operator's file is kept as it
        // is instead, and the client starts from the template as on a first start.
        delete s;
        keepAside(path, ".unreadable-");
        s = openSettings();
    }
    return s;
}

} // namespace

QRecursiveMutex &userSettingsMutex()
{
    static QRecursiveMutex m;
    return m;
}

SettingsFile *getUserSettings()
{
    // Never destroyed at exit: a write then could neither be said nor waited for.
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

bool syncUserSettings(QString *why)
{
    UserSettingsLocker lock;
    SettingsFile *s = getUserSettings();
    QString reason;
    if (s->sync(&reason)) {
        if (why)
            why->clear();
        return true;
    }
    qCWarning(lcFrame).noquote() << "settings file could not be written:" << s->fileName()
                                 << reason;
    if (why)
        *why = reason;
    return false;
}

bool saveUserSettingsAtEnd(QString *why)
{
    UserSettingsLocker lock;
    SettingsFile *s = g_settings.loadAcquire();
    if (why)
        why->clear();
    // Nothing changed: the drive is not asked anything.
    if (!s || !s->pending())
        return true;
    QString reason;
    if (s->sync(&reason))
        return true;
    qCWarning(lcFrame).noquote() << "settings file could not be written at the end; it stays as "
                                    "it was, and this session's changes to it are lost:"
                                 << s->fileName() << reason;
    if (why)
        *why = reason;
    return false;
}

bool dropInstallationSection()
{
    UserSettingsLocker lock;
    SettingsFile *s = getUserSettings();
    const QString group = QStringLiteral("installation");
    if (!s->childGroups().contains(group))
        return false;
    s->remove(group);
    syncUserSettings();
    return true;
}

QString userIniFileFor(const QString &application)
{
    return userIniFileFor(companyName(), application);
}

QString userIniFileFor(const QString &organisation, const QString &application)
{
    // The settings library's own user root, wherever it was moved: asked of a name that no
    // file has, so that nothing the user's folders hold is opened.
    static const QString probe = QStringLiteral("vexa-probe-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString probeFile =
        QSettings(QSettings::IniFormat, QSettings::UserScope, probe, probe).fileName();
    const QString root = probeFile.left(probeFile.size() - (2 * probe.size() + 5));
    // Without an application name the library uses the organisation's own file.
    if (application.isEmpty())
        return root + organisation + QStringLiteral(".ini");
    return root + organisation + QLatin1Char('/') + application + QStringLiteral(".ini");
}

QList<SettingsKeptAside> takeSettingsKeptAside()
{
    UserSettingsLocker lock;
    return std::exchange(g_keptAside, QList<SettingsKeptAside>());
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
    SettingsFile *s = g_settings.fetchAndStoreOrdered(nullptr);
    if (s && s->pending())
        s->syncTold("as the settings were closed");
    delete s;
}
