#include "InstallationIni.h"

#include "AppNames.h"
#include "KVFileRefusals.h"
#include "RegularFile.h"

#include <QDir>
#include <QFileInfo>


namespace InstallationIni {

QString path(const QString &programDirectory)
{
    return QDir(programDirectory.isEmpty() ? programDir() : programDirectory)
        .filePath(QStringLiteral("default.ini"));
}

std::unique_ptr<const QSettings> open(const QString &programDirectory)
{
    const QString file = path(programDirectory);
    auto settings = std::make_unique<const QSettings>(file, QSettings::IniFormat);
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
