#pragma once

#include <QObject>

#include <atomic>
#include <memory>

// Copies one file at a time on the progress dialog's thread. A copy never replaces an existing
// file, except the one target the operator confirmed, which is written under a temporary name
// beside it and renamed over it only once complete. A stop asked from any thread ends the copy
// in flight within one block and leaves nothing of it.
class FileCopyWorker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The copy itself, on the calling thread; `stop`, when given, is asked between blocks.
    static bool copyFile(const QString &from, const QString &to, bool replace,
                         const std::atomic_bool *stop = nullptr);

    // The stop, set from any thread: the copy in flight and every later one stop. Shared, so
    // that its owner sets it without touching a worker its thread may be deleting.
    std::shared_ptr<std::atomic_bool> stopFlag() const { return m_stop; }

public slots:
    void doCopy(const QString &from, const QString &to, bool replace);

signals:
    // `stopped`: ended by the stop, not by a fault.
    void copyFinished(bool copied, bool stopped);

private:
    const std::shared_ptr<std::atomic_bool> m_stop = std::make_shared<std::atomic_bool>(false);
};
