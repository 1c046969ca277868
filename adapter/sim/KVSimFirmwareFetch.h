#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QTimer;

// The FTP downloads of the simulated devices' firmware. It lives on the fleet's worker thread
// and drives libcurl's multi interface from a timer there: nothing blocks the thread, so the
// other devices go on answering while a firmware file arrives, and a download stops at once
// when asked. Every call and every handler runs on that thread.
class KVSimFirmwareFetch : public QObject
{
public:
    // A firmware file can be several hundred megabytes; nothing a device fetches is larger.
    static constexpr qint64 kMaxBytes = qint64(1) << 30;

    // Why a device cannot fetch from `url`, empty when it can: ftp:// on a loopback address
    // (a simulated device reaches no other machine), naming a file. The reason never quotes
    // the URL, which may hold a password.
    static QString urlProblem(const QString& url);

    struct Handlers
    {
        // The share of the file received so far each time it grows, and -1 now and then while
        // the size is unknown; false stops the download, which then ends as failed.
        std::function<bool(int percent)> progress;
        // Once, at the end: whether the whole, non-empty file arrived, and the last percent.
        std::function<void(bool ok, int percent)> finished;
    };

    explicit KVSimFirmwareFetch(QObject* parent = nullptr);
    // Ends every download silently (no handler runs).
    ~KVSimFirmwareFetch() override;

    // Starts a download of a URL that urlProblem() accepts; a refused one finishes at once.
    void start(const QUrl& url, Handlers handlers);
    int running() const { return int(m_transfers.size()); }

    struct Transfer;   // one download, known only to the source

private:
    void poll();
    void finish(Transfer* t, bool ok);

    void* m_multi = nullptr;
    QTimer* m_timer = nullptr;
    QHash<void*, Transfer*> m_transfers;   // by easy handle
};
