#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// A program folder for a test that runs the client's start-up: the build's database template
// and language file, and a default.ini of the test's own or the build's.
namespace ProgramDir {

// An installation that makes its super user on first start, with the password the installer
// chose.
inline constexpr char autoSuperIni[] = "[function-customize]\ncompany_name=tarvelon\n"
                                       "LanguageCurrent=1\nauto_create_super=true\n"
                                       "[installation]\ndefault_super_password=pivra\n";

// An empty defaultIni copies the build's one.
inline bool make(const QString &prog, const QByteArray &defaultIni = QByteArray())
{
    QDir().mkpath(prog + QStringLiteral("/Language"));
    bool ok = QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"),
                          prog + QStringLiteral("/default.db"));
    ok = ok && QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"),
                           prog + QStringLiteral("/Language/ENU.xml"));
    if (defaultIni.isEmpty())
        return ok && QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/default.ini"),
                                 prog + QStringLiteral("/default.ini"));
    QFile ini(prog + QStringLiteral("/default.ini"));
    return ok && ini.open(QIODevice::WriteOnly) && ini.write(defaultIni) == defaultIni.size();
}

} // namespace ProgramDir
