#pragma once

#include "FileReadThread.h"
#include "KVDeviceListFile.h"

#include <QList>
#include <QString>

// Reads a device list file on a thread of its own, so a large file never holds the window:
// progress() tells how far it got, cancel() stops it, finished() comes once it is over. The
// devices are made afterwards, by the caller, on its own thread.
class KVDeviceListReader : public FileReadThread
{
    Q_OBJECT

public:
    explicit KVDeviceListReader(const QString &path, QObject *parent = nullptr);
    // A read still running is cancelled and waited for.
    ~KVDeviceListReader() override;

    void start() override;

    // After finished(): whether the list was read whole, its entries, and why not (empty when
    // cancelled).
    bool ok() const { return m_ok && !isCancelled(); }
    const QList<KVDeviceListFile::Entry> &entries() const { return m_entries; }
    QString why() const { return isCancelled() ? QString() : m_why; }

private:
    QString m_path;
    bool m_ok = false;
    QList<KVDeviceListFile::Entry> m_entries;
    QString m_why;
};
