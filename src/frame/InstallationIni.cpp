#include "InstallationIni.h"

#include "AppNames.h"
#include "KVFileDoor.h"
#include "KVFileRefusals.h"
#include "KVReadDoor.h"
#include "RegularFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <unistd.h>

namespace InstallationIni {

namespace {

void sayRefused(const QString &file, const QString &why)
{
    KVFileRefusals::sayInWords(QStringLiteral("installation ") + file,
                               QStringLiteral("the drive refused the installation's settings "
                                              "%1, its constants take their defaults: %2")
                                   .arg(file, why));
}

} // namespace

QString path(const QString &programDirectory)
{
    return QDir(programDirectory.isEmpty() ? programDir() : programDirectory)
        .filePath(QStringLiteral("default.ini"));
}

std::unique_ptr<const QSettings> open(const QString &programDirectory)
{
    const QString file = path(programDirectory);
    // Opened once by the client first: the library keeps the system's error to itself, and
    // asking again after it failed gets another answer than the one that failed it.
    int error = 0;
    const int fd = KVReadDoor::openRegular(file, &error);
    if (fd >= 0) {
        ::close(fd);
    } else if (error != ENOENT) {
        sayRefused(file, KVFileDoor::reasonText(error));
        // Nothing read: every constant takes its default, as for a file that is not there.
        return std::make_unique<const QSettings>(QStringLiteral("/dev/null"),
                                                 QSettings::IniFormat);
    }
    auto settings = std::make_unique<const QSettings>(file, QSettings::IniFormat);
    if (settings->status() == QSettings::NoError || !QFileInfo::exists(file))
        return settings;
    sayRefused(file, readRefusalNow(file));
    return settings;
}

} // namespace InstallationIni
