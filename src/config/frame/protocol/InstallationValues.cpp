#include "InstallationValues.h"

#include "AppNames.h"

#include <QDir>
#include <QSettings>

namespace InstallationValues {

QString value(const QString &key)
{
    const QSettings installation(QDir(programDir()).filePath(QStringLiteral("default.ini")),
                                 QSettings::IniFormat);
    return installation.value(QStringLiteral("installation/") + key).toString();
}

QString emailRelayHost()
{
    return value(QStringLiteral("email_relay_host"));
}

QString deviceMainAccount()
{
    return value(QStringLiteral("device_main_account"));
}

} // namespace InstallationValues
