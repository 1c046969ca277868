#pragma once

// A scratch folder as the only save drive, roomy and mounted on the device it really lies on,
// so a benchmark's recordings and playback stay inside its temporary home.

#include "KVSaveDriveProvider.h"

#include <QHash>
#include <QString>
#include <QStringList>

class BenchScratchDrive : public KVSaveDriveProvider
{
public:
    explicit BenchScratchDrive(const QString &root) : m_root(root) {}
    QStringList driveRoots() const override { return {m_root}; }
    QString systemRoot() const override { return QStringLiteral("/"); }
    bool measure(const QString &, qint64 *totalMB, qint64 *freeMB) const override
    {
        *totalMB = 1000000;
        *freeMB = 900000;
        return true;
    }
    QString fallbackFolder() const override { return m_root + QStringLiteral("/data/"); }
    QHash<QString, quint64> mountTable() const override
    {
        quint64 id = 0;
        if (!deviceIdOf(m_root, &id))
            return {};
        return {{m_root, id}};
    }

private:
    QString m_root;
};
