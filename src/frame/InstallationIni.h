#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// The program folder's "default.ini": the edition's constants (its company name, hosts, the
// new installation's super password), read only. The settings library takes a file it cannot
// open for an empty one and says nothing; every reader comes here, and a file that is there
// but cannot be read is said with the drive's reason (once a minute at most), the constants
// then taking their defaults.
namespace InstallationIni {

// In `programDirectory`, the program's own folder when none is given.
QString path(const QString &programDirectory = QString());
std::unique_ptr<const QSettings> open(const QString &programDirectory = QString());

} // namespace InstallationIni
