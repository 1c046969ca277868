#include "AppNames.h"
#include "EmapFiles.h"
#include "FuzzSupport.h"
#include "UserSettings.h"

#include <QImageReader>

// The picture the operator chooses for a map is the input; it is imported into the E-map
// folder as the map dialog does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString dir = [] {
        const QString scratch = fuzz::scratch();
        initAppNames(QStringLiteral("/opt/fuzz/vexa"), scratch);
        companyName() = QStringLiteral("fuzz");
        setUserSettingsRoot(scratch + QStringLiteral("/config"));
        return scratch;
    }();
    const QString source = dir + QStringLiteral("/chosen.img");
    if (!fuzz::writeFile(source, fuzz::bytes(data, size)))
        return 0;
    const QString target = EmapFiles::folder() + QStringLiteral("map.img");
    QFile::remove(target);
    QSize original;
    QSize stored;
    const EmapFiles::CopyResult result =
        EmapFiles::copyPicture(source, target, &original, &stored);
    switch (result) {
    case EmapFiles::CopyResult::Copied:
        if (!QFileInfo(target).isFile())
            std::abort();
        break;
    case EmapFiles::CopyResult::ScaledDown: {
        // What is kept is never over the bounds.
        const QSize kept = QImageReader(target).size();
        if (!kept.isValid() || kept.width() > EmapFiles::MaxPictureSide
            || kept.height() > EmapFiles::MaxPictureSide)
            std::abort();
        break;
    }
    default:
        // A refused picture leaves nothing behind.
        if (QFileInfo::exists(target))
            std::abort();
    }
    return 0;
}
