/*
 * Looks up installation constants as text: the named getters pass fixed keys to value(), which
 * adds the group prefix and gives an empty string for an absent key.
 */
#include "InstallationValues.h"

#include "InstallationIni.h"

#include <QSettings>

namespace InstallationValues {

QString value(const QString &key)
{
    return InstallationIni::open()->value(QStringLiteral("installation/") + key).toString();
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
