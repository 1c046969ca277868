#pragma once

#include <QString>

// Constants of the installation that the general pages need (the e-mail relay host, the DDNS
// domain suffixes): the "[installation]" group of default.ini in the program directory, never
// the user's copy.
namespace InstallationValues {

QString value(const QString &key);
QString emailRelayHost();

} // namespace InstallationValues
