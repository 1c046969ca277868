#include "InstallationIni.h"

#include "AppNames.h"
#include "KVFileRefusals.h"
#include "RegularFile.h"

#include <QDir>
#include <QFileInfo>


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
    // The library keeps the system's error to itself.
    const QString why = readRefusalNow(file);
    KVFileRefusals::sayInWords(QStringLiteral("installation ") + file,
                               QStringLiteral("the drive refused the installation's settings "
                                              "%1, its constants take their defaults: %2")
                                   .arg(file, why));
    return settings;
}

} // namespace InstallationIni
