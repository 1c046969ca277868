#pragma once

#include "KVDeviceListFile.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

// Reads a device list file on a thread of its own, so a large file never holds the window:
// progress() tells how far it got, cancel() stops it, finished() comes once it is over. The
// devices are made afterwards, by the caller, on its own thread.
class KVDeviceListReader : public QObject
{
    Q_OBJECT

public:
    explicit KVDeviceListReader(const QString &path, QObject *parent = nullptr);
    // A read still running is cancelled and waited for.
    ~KVDeviceListReader() override;

    void start();
    void cancel() { m_cancelled = true; }

    // After finished(): whether the list was read whole, its entries, and why not (empty when
    // cancelled).
    bool ok() const { return m_ok && !m_cancelled; }
    const QList<KVDeviceListFile::Entry> &entries() const { return m_entries; }
    QString why() const { return m_cancelled ? QString() : m_why; }

signals:
    // Per mille of the file read; emitted on the reading thread.
    void progress(int permille);
    void finished();

private:
    QString m_path;
    std::unique_ptr<QThread> m_thread;
    std::atomic_bool m_cancelled{false};
    bool m_ok = false;
    QList<KVDeviceListFile::Entry> m_entries;
    QString m_why;
};
