#include "BackupRestore.h"
#include "FuzzSupport.h"

#include <QSettings>

// The backed-up settings file is the input; the new file is the installation's template.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString dir = fuzz::scratch();
    static const QByteArray templateIni =
        "[function-customize]\ncompany_name=tarvelon\nLanguageCurrent=1\nLanguageMask=5\n"
        "version=2.0\n[gen]\nautologin=false\n";
    const QString oldIni = dir + QStringLiteral("/old.ini");
    const QString newIni = dir + QStringLiteral("/new.ini");
    if (!fuzz::writeFile(oldIni, fuzz::bytes(data, size)) || !fuzz::writeFile(newIni, templateIni))
        return 0;
    mergeIniFromBackup(newIni, oldIni, true);
    // The installation's keys keep their values whatever the backup holds.
    QSettings merged(newIni, QSettings::IniFormat);
    if (merged.value(QStringLiteral("function-customize/version")).toString()
        != QLatin1String("2.0"))
        std::abort();
    return 0;
}
