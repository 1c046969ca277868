#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// The settings library's ini files, written whole or not at all. The library's own ini writer
// puts its text in place without checking its last buffered write or syncing it: a full disk or
// a file size limit left a short or empty settings file and no error. This registered format
// keeps the library's ini syntax byte for byte (IniText makes and reads it in memory: no folder
// but the file's own is needed), writes the text with every write checked and synced before the
// library's rename, and otherwise refuses: the old file stays, status() turns to AccessError and
// sync() says why. A file whose bytes could not be read is never written over: the object holds
// none of its keys. Every settings object that may write an ini file uses it.
namespace WholeIniFormat {

// Registered on first use; its files keep the ".ini" suffix and the ini format's paths.
QSettings::Format format();

// A settings object on one file, in this format, whose own writes are told (WholeIniSettings).
std::unique_ptr<QSettings> open(const QString &path);

// How the last read of a file went, by any settings object of the process.
struct ReadReport
{
    // The file's bytes were read (whatever they held).
    bool read = false;
    // Why they could not be read, in the drive's words (empty when read or never tried). The
    // object then holds none of the file's keys, its status() is FormatError, and every write
    // of the file is refused until a read succeeds.
    QString ioError;
    // Read, and every line was a key, a section or a comment. When false the object still
    // holds every key the library's own ini reader keeps from the same bytes.
    bool whole = true;
};
ReadReport lastRead(const QString &path);

// Tests: from now on every read fails with the system error `errorNumber` as a failing drive's
// would (0: reads work again).
void setReadFaultForTests(int errorNumber);

// Writes what is pending, then syncs the folder of the file. False, with the reason in `why`,
// when the file could not be written (it is then as it was, and the changes stay pending).
bool sync(QSettings &settings, QString *why = nullptr);

} // namespace WholeIniFormat
