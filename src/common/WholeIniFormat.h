#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// The settings library's ini files, written whole or not at all. The library's own ini writer
// puts its text in place without checking its last buffered write or syncing it: a full disk or
// a file size limit left a short or empty settings file and no error. This registered format
// keeps the library's ini syntax byte for byte (the library itself makes and reads the text, on
// a scratch copy), writes the text with every write checked and synced before the library's
// rename, and otherwise refuses: the old file stays, status() turns to AccessError and
// sync() says why. Every settings object that may write an ini file uses it.
namespace WholeIniFormat {

// Registered on first use; its files keep the ".ini" suffix and the ini format's paths.
QSettings::Format format();

// A settings object on one file, in this format.
std::unique_ptr<QSettings> open(const QString &path);

// Writes what is pending, then syncs the folder of the file. False, with the reason in `why`,
// when the file could not be written (it is then as it was, and the changes stay pending).
bool sync(QSettings &settings, QString *why = nullptr);

} // namespace WholeIniFormat
