#include "UserSettings.h"

#include "VexaLog.h"

#include "AppNames.h"
#include "KVFileRefusals.h"
#include "PublishOnce.h"
#include "RegularFile.h"
#include "WholeIniFormat.h"
#include "WholeIniSettings.h"

#include <QAtomicPointer>
#include <QDebug>
#include <QFileInfo>
#include <QFile>
#include <QSet>
#include <QSettings>
#include <QStringDecoder>
#include <QUuid>

#include <utility>

namespace {

QAtomicPointer<QSettings> g_settings;
QList<SettingsKeptAside> g_keptAside;
// Settings files whose failed read was told.
QSet<QString> g_toldUnread;

QSettings *openSettings()
{
    // Written whole or not at all, in the ini syntax of every earlier version.
    // Its own writes (after a change, at the end) are told as the client's are.
    return new WholeIniSettings(QSettings::UserScope, companyName(), settingsAppName(),
                                &userSettingsMutex());
}

void keepAside(const QString &path, const char *what, bool tooLarge = false)
{
    const QString kept = keepFileAside(path, what);
    if (!kept.isEmpty()) {
        qCWarning(lcFrame) << "settings file" << path << "kept aside as" << kept;
        g_keptAside.append({kept, tooLarge, QString()});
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

QSettings *createSettings()
{
    // Looked at before the settings library opens it: a FIFO there would block for ever.
    const QString path = userIniFileFor(settingsAppName());
    if (isSomethingElseThanAFile(path))
        keepAside(path, ".not-a-file-");
    else if (QFileInfo(path).size() > kMaxSettingsFileBytes)
        keepAside(path, ".too-large-", true);
    QSettings *s = openSettings();
    const WholeIniFormat::ReadReport read = WholeIniFormat::lastRead(path);
    if (s->status() == QSettings::AccessError && !read.read && QFileInfo(path).isFile()) {
        // The library could not open the file and keeps the system's error to itself: the
        // object holds none of its keys for now (the library reads the file again before it
        // writes it, so none is lost). Asked again through the door for the drive's words.
        KVFileRefusals::sayInWords(QStringLiteral("settings ") + path,
                                   QStringLiteral("settings file %1 could not be opened, its "
                                                  "values are not in use: %2")
                                       .arg(path, readRefusalNow(path)));
    }
    if (!read.ioError.isEmpty() && QFileInfo(path).isFile()) {
        // Its bytes were not read, so nothing says they are damaged: the file stays where it
        // is, and the format writes nothing over it while it cannot be read. Told once: an
        // object made again on the unchanged file is given what was read before.
        if (!g_toldUnread.contains(path)) {
            g_toldUnread.insert(path);
            qCWarning(lcFrame) << "settings file" << path << "could not be read:"
                               << read.ioError;
            g_keptAside.append({QString(), false, read.ioError});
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
    QSettings *settings = publishOnce(g_settings, createSettings);
    // Made after the settings library's own globals (the first settings object makes them), so
    // it is gone before them at exit: writing the file then still needs them.
    static SettingsReaper reaper;
    return settings;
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
    QSettings *s = getUserSettings();
    QString reason;
    if (WholeIniFormat::sync(*s, &reason)) {
        if (why)
            why->clear();
        return true;
    }
    qCWarning(lcFrame) << "settings file could not be written:" << s->fileName() << reason;
    if (why)
        *why = reason;
    return false;
}

bool dropInstallationSection()
{
    UserSettingsLocker lock;
    QSettings *s = getUserSettings();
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
    delete g_settings.fetchAndStoreOrdered(nullptr);
}
