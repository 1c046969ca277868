#pragma once

#include <QString>

// Constants of the installation that configuration pages need (the e-mail relay host, the DDNS
// domain suffixes, the name of a device's main account): the "[installation]" group of
// default.ini in the program directory, never the user's copy.
namespace InstallationValues {

QString value(const QString &key);
QString emailRelayHost();
// The user name of a device's built-in main account (the Users page and its save guard).
QString deviceMainAccount();

} // namespace InstallationValues
