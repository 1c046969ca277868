#include "WholeIniFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// How the last write of a settings file on a thread went: the reason it was refused, and the
// size of the text handed to the library (-1 for none).
struct Outcome
{
    QString error;
    qint64 written = -1;
};

// Per thread, and never destroyed: the settings object is written once more at exit, after
// thread-local and most static objects are gone.
QMutex *outcomesMutex()
{
    static QMutex *mutex = new QMutex;
    return mutex;
}

QHash<Qt::HANDLE, Outcome> *outcomes()
{
    static auto *byThread = new QHash<Qt::HANDLE, Outcome>;
    return byThread;
}

void setOutcome(const QString &error, qint64 written)
{
    QMutexLocker lock(outcomesMutex());
    (*outcomes())[QThread::currentThreadId()] = Outcome{error, written};
}

Outcome takeOutcome()
{
    QMutexLocker lock(outcomesMutex());
    return outcomes()->take(QThread::currentThreadId());
}

// A section that sorts after every real one (sections the library writes anew come in name
// order), so the library writes it last: a scratch copy that ends with it is whole.
QString endKey()
{
    return QString(QChar(0xFFFF)) + QStringLiteral("/whole");
}

QByteArray endText()
{
    return QByteArrayLiteral("[%UFFFF]\nwhole=true\n");
}

bool refuse(const QString &why)
{
    setOutcome(why.isEmpty() || why == QLatin1String("Unknown error")
                   ? QStringLiteral("the settings file cannot be written")
                   : why,
               -1);
    return false;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The ini text the library writes for `map`.
bool iniText(const QSettings::SettingsMap &map, QByteArray *text)
{
    const QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/vexa-ini-XXXXXX"));
    if (!scratch.isValid())
        return refuse(QStringLiteral("no scratch folder for the settings: ")
                      + scratch.errorString());
    const QString path = scratch.filePath(QStringLiteral("settings.ini"));
    {
        QSettings ini(path, QSettings::IniFormat);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            ini.setValue(it.key(), it.value());
        ini.setValue(endKey(), true);
        ini.sync();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("the settings text cannot be made: ") + file.errorString());
    *text = file.readAll();
    // The library's own write is not checked: the text counts only when it ends as it must.
    const QByteArray end = endText();
    if (!text->endsWith(end))
        return refuse(QStringLiteral("the settings text cannot be made whole in ")
                      + QDir::toNativeSeparators(QDir::tempPath()));
    text->chop(end.size());
    // The blank line the library puts between sections.
    if (text->endsWith("\n\n"))
        text->chop(1);
    return true;
}

bool readIni(QIODevice &device, QSettings::SettingsMap &map)
{
    const auto *file = qobject_cast<const QFileDevice *>(&device);
    const QString source = file ? QFileInfo(file->fileName()).absoluteFilePath() : QString();
    const QByteArray bytes = file ? QByteArray() : device.readAll();
    // The library reads the file itself through a link of another name (the same name would be
    // the settings object being read), in the temporary folder or, failing that, beside it.
    QStringList roots{QDir::tempPath()};
    if (!source.isEmpty())
        roots.append(QFileInfo(source).absolutePath());
    for (const QString &root : std::as_const(roots)) {
        QTemporaryDir scratch(root + QStringLiteral("/vexa-ini-XXXXXX"));
        if (!scratch.isValid())
            continue;
        const QString path = scratch.filePath(QStringLiteral("settings.ini"));
        bool ready = !source.isEmpty() && QFile::link(source, path);
        if (!ready && source.isEmpty()) {
            QFile copy(path);
            ready = copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size()
                    && copy.flush();
        }
        if (!ready)
            continue;
        const QSettings ini(path, QSettings::IniFormat);
        if (ini.status() != QSettings::NoError)
            return false;
        const QStringList keys = ini.allKeys();
        for (const QString &key : keys)
            map.insert(key, ini.value(key));
        return true;
    }
    return refuse(QStringLiteral("the settings file cannot be read: no scratch folder"));
}

bool writeIni(QIODevice &device, const QSettings::SettingsMap &map)
{
    QByteArray text;
    if (!iniText(map, &text))
        return false;
    auto *file = qobject_cast<QFileDevice *>(&device);
    // The operator's settings are theirs alone.
    if (file && !file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return refuse(file->errorString());
    if (device.write(text) != text.size())
        return refuse(device.errorString());
    if (file) {
        // The library renames the file into place after this: everything must be on the disk
        // by then, or a short file would replace a whole one.
        if (!file->flush())
            return refuse(file->errorString());
        if (::fsync(file->handle()) != 0)
            return refuse(systemError());
    }
    setOutcome(QString(), text.size());
    return true;
}

// Whether the file holds what the settings object holds for it (its fallbacks left out).
bool heldOnDisk(QSettings &settings)
{
    const bool fallbacks = settings.fallbacksEnabled();
    settings.setFallbacksEnabled(false);
    const QStringList keys = settings.allKeys();
    QSettings::SettingsMap held;
    for (const QString &key : keys)
        held.insert(key, settings.value(key));
    settings.setFallbacksEnabled(fallbacks);
    QFile file(settings.fileName());
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return held.isEmpty();
    QSettings::SettingsMap disk;
    if (!readIni(file, disk) || disk.keys() != held.keys())
        return false;
    // Values as the file gives them back: text where the object may hold a number.
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        const QVariant stored = disk.value(it.key());
        if (stored != it.value() && stored.toString() != it.value().toString())
            return false;
    }
    return true;
}

} // namespace

namespace WholeIniFormat {

QSettings::Format format()
{
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("ini"), &readIni, &writeIni);
    return registered;
}

std::unique_ptr<QSettings> open(const QString &path)
{
    return std::make_unique<QSettings>(path, format());
}

bool sync(QSettings &settings, QString *why)
{
    takeOutcome();
    // The library keeps the first error it met for the object's life; only a new one counts.
    const bool wasRight = settings.status() == QSettings::NoError;
    settings.sync();
    const Outcome outcome = takeOutcome();
    QString reason = outcome.error;
    if (reason.isEmpty() && settings.status() != QSettings::NoError && outcome.written < 0
        && (wasRight || !heldOnDisk(settings)))
        reason = QStringLiteral("the settings file cannot be written");
    // The text was written; the library's rename could still have failed.
    if (reason.isEmpty() && outcome.written >= 0
        && QFileInfo(settings.fileName()).size() != outcome.written)
        reason = QStringLiteral("the settings file cannot be put in place");
    if (reason.isEmpty() && outcome.written >= 0) {
        const QByteArray folder =
            QFile::encodeName(QFileInfo(settings.fileName()).absolutePath());
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            if (::fsync(fd) != 0 && errno != EINVAL)
                reason = QStringLiteral("its folder cannot be synced: ") + systemError();
            ::close(fd);
        }
    }
    if (why)
        *why = reason;
    return reason.isEmpty();
}

} // namespace WholeIniFormat
