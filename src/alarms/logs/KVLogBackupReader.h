#pragma once

#include "FileReadThread.h"
#include "KVLogBackup.h"

#include <QString>

#include <memory>

class KVLogBackupRows;

// Reads a log backup on a thread of its own into a KVLogBackupRows, so that a backup at its
// limits never holds the window nor fills the memory: progress() tells how far it got,
// cancel() stops it, finished() comes once it is over.
class KVLogBackupReader : public FileReadThread
{
    Q_OBJECT

public:
    explicit KVLogBackupReader(const QString &path, QObject *parent = nullptr);
    // A read still running is cancelled and waited for.
    ~KVLogBackupReader() override;

    void start() override;

    // After finished(): the outcome, the rows read (Rows only) and why the file was refused
    // (Unreadable only).
    KVLogBackup::ReadResult result() const;
    std::unique_ptr<KVLogBackupRows> takeRows();
    QString why() const { return m_why; }

private:
    QString m_path;
    KVLogBackup::ReadResult m_result = KVLogBackup::ReadResult::Unreadable;
    std::unique_ptr<KVLogBackupRows> m_rows;
    QString m_why;
};
