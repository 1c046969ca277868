#include "WholeIniFormat.h"

#include "IniText.h"
#include "VexaLog.h"
#include "WholeIniSettings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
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

// How the last read of each settings file went, by absolute path: a file whose bytes could not
// be read is not known to be damaged, and nothing may be written over it until a read succeeds.
struct ReadState
{
    QMutex mutex;
    QHash<QString, WholeIniFormat::ReadReport> byPath;
    int fault = 0;
};

// Never destroyed, as the outcomes above.
ReadState *readState()
{
    static auto *state = new ReadState;
    return state;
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

QString absolutePathOf(const QIODevice &device)
{
    const auto *file = qobject_cast<const QFileDevice *>(&device);
    return file ? QFileInfo(file->fileName()).absoluteFilePath() : QString();
}

bool readIni(QIODevice &device, QSettings::SettingsMap &map)
{
    const QString path = absolutePathOf(device);
    const QByteArray bytes = device.readAll();
    QString error;
    {
        QMutexLocker lock(&readState()->mutex);
        if (readState()->fault != 0)
            error = QString::fromLocal8Bit(std::strerror(readState()->fault));
    }
    const auto *file = qobject_cast<const QFileDevice *>(&device);
    if (error.isEmpty() && file && file->error() != QFileDevice::NoError)
        error = file->errorString();
    WholeIniFormat::ReadReport report;
    report.read = error.isEmpty();
    report.ioError = error;
    if (report.read) {
        // Every key the library's own ini reader keeps from these bytes, a damaged line or not:
        // refusing the whole file would leave the object empty, and its next write would put
        // only the new keys in the file's place.
        const IniText::Parsed parsed = IniText::read(bytes);
        report.whole = parsed.whole;
        for (auto it = parsed.keys.cbegin(); it != parsed.keys.cend(); ++it)
            map.insert(it.key(), it.value());
    }
    if (!path.isEmpty()) {
        QMutexLocker lock(&readState()->mutex);
        readState()->byPath.insert(path, report);
    }
    return report.read;
}

bool writeIni(QIODevice &device, const QSettings::SettingsMap &map)
{
    // The object holds no keys of a file it could not read: its text would take the operator's.
    const WholeIniFormat::ReadReport read = WholeIniFormat::lastRead(absolutePathOf(device));
    if (!read.ioError.isEmpty())
        return refuse(QStringLiteral("the settings file could not be read (%1): it is kept as "
                                     "it is until it can be")
                          .arg(read.ioError));
    const QByteArray text = IniText::write(map);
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
        // What the last read found is no longer the file's: the object now holds what it holds.
        QMutexLocker lock(&readState()->mutex);
        readState()->byPath.remove(absolutePathOf(device));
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
    return std::make_unique<WholeIniSettings>(path);
}

ReadReport lastRead(const QString &path)
{
    if (path.isEmpty())
        return ReadReport();
    QMutexLocker lock(&readState()->mutex);
    return readState()->byPath.value(QFileInfo(path).absoluteFilePath());
}

void setReadFaultForTests(int errorNumber)
{
    QMutexLocker lock(&readState()->mutex);
    readState()->fault = errorNumber;
}

bool sync(QSettings &settings, QString *why)
{
    takeOutcome();
    // The library keeps the first error it met for the object's life; only a new one counts.
    const bool wasRight = settings.status() == QSettings::NoError;
    errno = 0;
    settings.sync();
    // The library keeps the reason of a refused rename to itself; the error number it left is
    // that of its last failed call, the rename's (a name not found is no reason for it).
    const int lastError = errno;
    const Outcome outcome = takeOutcome();
    QString reason = outcome.error;
    if (reason.isEmpty() && settings.status() != QSettings::NoError && outcome.written < 0
        && (wasRight || !heldOnDisk(settings)))
        reason = QStringLiteral("the settings file cannot be written");
    // The text was written; the library's rename could still have failed (it then says so by
    // its status alone when it had none before, and the file may be of the same size).
    if (reason.isEmpty() && outcome.written >= 0
        && ((wasRight && settings.status() != QSettings::NoError)
            || QFileInfo(settings.fileName()).size() != outcome.written)) {
        reason = QStringLiteral("the settings file cannot be put in place");
        if (lastError != 0 && lastError != ENOENT)
            reason += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(lastError));
    }
    if (reason.isEmpty() && outcome.written >= 0) {
        const QByteArray folder =
            QFile::encodeName(QFileInfo(settings.fileName()).absolutePath());
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            reason = QStringLiteral("its folder cannot be opened to be synced: ") + systemError();
        } else {
            if (::fsync(fd) != 0 && errno != EINVAL)
                reason = QStringLiteral("its folder cannot be synced: ") + systemError();
            ::close(fd);
        }
    }
    // A call the library tried again and then made (the save file's name taken on a second
    // try) was refused all the same: the drive said so, and that is said too.
    if (reason.isEmpty()
        && (lastError == EIO || lastError == ENOSPC || lastError == EDQUOT
            || lastError == EFBIG || lastError == EROFS))
        qCWarning(lcCommon).noquote()
            << "settings file" << settings.fileName()
            << "written after the drive refused a call of its write, tried again:"
            << QString::fromLocal8Bit(std::strerror(lastError));
    if (why)
        *why = reason;
    return reason.isEmpty();
}

} // namespace WholeIniFormat
