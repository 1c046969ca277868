#include "InstallationIni.h"

#include "AppNames.h"
#include "KVFileDoor.h"
#include "KVFileRefusals.h"
#include "KVReadDoor.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace InstallationIni {

QString path()
{
    return QDir(programDir()).filePath(QStringLiteral("default.ini"));
}

std::unique_ptr<QSettings> open()
{
    const QString file = path();
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    if (settings->status() == QSettings::NoError || !QFileInfo::exists(file))
        return settings;
    // The library keeps the system's error to itself: asked again through the door.
    int error = 0;
    const int fd = KVReadDoor::openRegular(file, &error);
    if (fd >= 0)
        ::close(fd);
    const QString why = fd >= 0 ? QStringLiteral("the file could not be opened")
                                : KVFileDoor::reasonText(error);
    KVFileRefusals::sayInWords(QStringLiteral("installation ") + file,
                               QStringLiteral("the drive refused the installation's settings "
                                              "%1, its constants take their defaults: %2")
                                   .arg(file, why));
    return settings;
}

} // namespace InstallationIni
