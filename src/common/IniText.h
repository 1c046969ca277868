#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSettings>
#include <QString>

// The settings library's ini syntax, made and read in memory: the same bytes the library's own
// ini format writes for a set of keys (on this platform: sections and keys in name order), and
// the same keys and values it keeps when it reads a file, a damaged one included. The library
// offers neither on its own (its ini code works on files only), and files of earlier versions
// must read as before.
namespace IniText {

// The text of the file that holds `keys`.
QByteArray write(const QSettings::SettingsMap &keys);

struct Parsed
{
    QSettings::SettingsMap keys;
    // False when a line was neither a key, a section nor a comment (the library then reports a
    // format error but keeps every key it could read, as here).
    bool whole = true;
};

// Every key the library reads from `bytes`, with its value.
Parsed read(QByteArrayView bytes);

// A key as the library stores it: runs of separators collapsed, none at either end ("a//b" and
// "/a/b" are "a/b"). Keys are compared in this form.
QString storedKey(QAnyStringView key);

} // namespace IniText
