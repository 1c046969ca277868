#pragma once

#include "KVLogBackup.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class KVLogBackupRows;
class QThread;

// Reads a log backup on a thread of its own into a KVLogBackupRows, so that a backup at its
// limits never holds the window nor fills the memory: progress() tells how far it got,
// cancel() stops it, finished() comes once it is over.
class KVLogBackupReader : public QObject
{
    Q_OBJECT

public:
    explicit KVLogBackupReader(const QString &path, QObject *parent = nullptr);
    // A read still running is cancelled and waited for.
    ~KVLogBackupReader() override;

    void start();
    void cancel() { m_cancelled = true; }

    // After finished(): the outcome, the rows read (Rows only) and why the file was refused
    // (Unreadable only).
    KVLogBackup::ReadResult result() const;
    std::unique_ptr<KVLogBackupRows> takeRows();
    QString why() const { return m_why; }

signals:
    // Per mille of the file read; emitted on the reading thread.
    void progress(int permille);
    void finished();

private:
    QString m_path;
    std::unique_ptr<QThread> m_thread;
    std::atomic_bool m_cancelled{false};
    KVLogBackup::ReadResult m_result = KVLogBackup::ReadResult::Unreadable;
    std::unique_ptr<KVLogBackupRows> m_rows;
    QString m_why;
};
