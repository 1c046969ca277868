/*
 * Stores the input under the name the session code itself gives, loads the windows from it, saves
 * them and loads again, aborting when their number changes.
 */
#include "AppNames.h"
#include "FuzzSupport.h"
#include "KVSessionFile.h"
#include "UserSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Names, company and settings root are set before the file name is asked for; the folder is
    // made because opening a file creates none.
    static const QString file = [] {
        const QString dir = fuzz::scratch() + QStringLiteral("/session");
        initAppNames(QStringLiteral("/opt/fuzz/vexa"), QStringLiteral("/opt/fuzz"));
        companyName() = QStringLiteral("tarvelon");
        setUserSettingsRoot(dir);
        const QString name = sessionFileName();
        QDir().mkpath(QFileInfo(name).absolutePath());
        return name;
    }();
    if (!fuzz::writeFile(file, fuzz::bytes(data, size)))
        return 0;
    const QList<WindowStatus> windows = loadUiStatus();
    // Whatever was read must survive being written back and read again.
    saveUiStatus(windows);
    if (loadUiStatus().size() != windows.size())
        std::abort();
    return 0;
}
