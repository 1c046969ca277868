#pragma once

#include "RecordingTestSupport.h"

#include "KVLocalRecordFileInfosMng.h"
#include "KVTreeModel.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>

#include <algorithm>

// What the tests of save drives look at: the recordings under a folder, the notices that name
// a folder, whether a drive is recorded on, and a start of the client.
namespace SaveDriveChecks {

inline int recordingFilesUnder(const QString &folder)
{
    int n = 0;
    QDirIterator it(folder, {QStringLiteral("*.rf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

// Notices that name the folder.
inline int noticesOfFolder(const QSignalSpy &spy, const QString &folder)
{
    int n = 0;
    for (const QList<QVariant> &args : spy)
        n += args.first().toString().contains(QDir::toNativeSeparators(folder)) ? 1 : 0;
    return n;
}

// Whether recording may go anywhere on the drive mounted at the root.
inline bool usableUnder(const QString &root)
{
    const QList<SavePathInfo> paths = KVTreeModel::instance()->savePaths();
    return std::any_of(paths.cbegin(), paths.cend(), [&root](const SavePathInfo &p) {
        return p.usable() && p.path.startsWith(root + QLatin1Char('/'));
    });
}

// Everything a start of the client reads about the drives and the index, checked after it.
struct ClientStart
{
    ClientStart() : index(new KVLocalRecordFileInfosMng) { KVTreeModel::instance(); }
    ~ClientStart()
    {
        delete index;
        KVTreeModel::destroyInstance();
    }
    ClientStart(const ClientStart &) = delete;
    ClientStart &operator=(const ClientStart &) = delete;
    KVTreeModel *tree() const { return KVTreeModel::instance(); }
    KVLocalRecordFileInfosMng *index;
};

} // namespace SaveDriveChecks
