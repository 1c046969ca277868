/*
 * Downloads firmware over FTP with libcurl's multi interface, counting the bytes that arrive and
 * discarding them. start() checks the URL, sets up an easy handle and files a Transfer under it. A
 * 5 ms timer then calls poll(), which lets libcurl run received() and progressed() and passes each
 * ended download to finish(). Both callbacks share the Transfer, whose stopped flag turns a
 * handler's refusal or an oversized file into a failed download. The timer stops when the last
 * transfer is gone.
 */
#include "KVSimFirmwareFetch.h"

#include <QHostAddress>
#include <QTimer>

#include <curl/curl.h>

struct KVSimFirmwareFetch::Transfer
{
    CURL* easy = nullptr;
    Handlers handlers;
    qint64 bytes = 0;
    qint64 total = 0;
    int percent = 0;
    bool stopped = false;      // a handler said stop, or the file grew beyond the limit
};

namespace {

using Transfer = KVSimFirmwareFetch::Transfer;

// The device keeps nothing of the file; it only counts what arrives.
size_t received(char*, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    t->bytes += qint64(size * count);
    // Exactly kMaxBytes still passes. Returning 0 for a non-empty block makes libcurl end the
    // transfer with a write error.
    if (t->bytes > KVSimFirmwareFetch::kMaxBytes) {
        t->stopped = true;
        return 0;
    }
    return size * count;
}

int progressed(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    // After a stop the handler is not asked again; the non-zero return makes libcurl abort.
    if (t->stopped)
        return 1;
    if (total > 0) {
        t->total = qint64(total);
        // Worked out in 64 bits and rounded down: 512 of 2048 bytes give 25, and 2047 of 2048 give
        // 99.
        const int percent = int(qBound(qint64(0), qint64(now) * 100 / qint64(total), qint64(100)));
        // 100 is the end's to say, once the file is complete.
        if (percent > t->percent && percent < 100) {
            t->percent = percent;
            if (!t->handlers.progress(percent))
                t->stopped = true;
        }
    } else if (!t->handlers.progress(-1)) {
        t->stopped = true;
    }
    return t->stopped ? 1 : 0;
}

} // namespace

QString KVSimFirmwareFetch::urlProblem(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return QStringLiteral("not a valid URL");
    if (url.scheme() != QLatin1String("ftp"))
        return QStringLiteral("not an ftp:// URL");
    const QString host = url.host();
    const QHostAddress address(host);
    // QHostAddress parses addresses but resolves no names, so "localhost" is let through by name
    // and other host names, which parse to null, are refused.
    if (host != QLatin1String("localhost") && (address.isNull() || !address.isLoopback()))
        return QStringLiteral("not on a loopback address (a simulated device fetches only from "
                              "this machine)");
    if (url.path().isEmpty() || url.path().endsWith(QLatin1Char('/')))
        return QStringLiteral("names no file");
    return QString();
}

KVSimFirmwareFetch::KVSimFirmwareFetch(QObject* parent)
    : QObject(parent)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_multi = curl_multi_init();
    m_timer = new QTimer(this);
    // Often enough that a loopback transfer is not held back by the polling.
    m_timer->setInterval(5);
    connect(m_timer, &QTimer::timeout, this, &KVSimFirmwareFetch::poll);
}

KVSimFirmwareFetch::~KVSimFirmwareFetch()
{
    for (Transfer* t : std::as_const(m_transfers)) {
        // libcurl wants an easy handle taken out of the multi handle before it is cleaned up, and
        // the multi handle cleaned up last.
        curl_multi_remove_handle(m_multi, t->easy);
        curl_easy_cleanup(t->easy);
        delete t;
    }
    m_transfers.clear();
    if (m_multi)
        curl_multi_cleanup(m_multi);
    curl_global_cleanup();
}

void KVSimFirmwareFetch::start(const QUrl& url, Handlers handlers)
{
    // A refused URL or a missing handle calls finished before start() returns, so the caller must
    // be ready for that.
    CURL* easy = urlProblem(url.toString()).isEmpty() && m_multi ? curl_easy_init() : nullptr;
    if (!easy) {
        handlers.finished(false, 0);
        return;
    }
    auto* t = new Transfer;
    t->easy = easy;
    t->handlers = std::move(handlers);
    const QByteArray address = url.toEncoded();
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    // The data connection goes to the server's own address, whatever its PASV answer names.
    curl_easy_setopt(easy, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 10L);
    // A stalled server ends the download; a large file on a slow one does not.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &received);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &progressed);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, t);
    if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        // The handlers are moved out first, so that finished runs after the Transfer is gone.
        Handlers h = std::move(t->handlers);
        delete t;
        h.finished(false, 0);
        return;
    }
    m_transfers.insert(easy, t);
    if (!m_timer->isActive())
        m_timer->start();
}

void KVSimFirmwareFetch::poll()
{
    int active = 0;
    curl_multi_perform(m_multi, &active);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        Transfer* t = m_transfers.value(message->easy_handle);
        if (!t)
            continue;
        // A known size must match exactly: 900 of 1000 bytes fail even if libcurl reports success.
        // With an unknown size (total 0) one byte or more is enough.
        const bool complete = message->data.result == CURLE_OK && !t->stopped && t->bytes > 0
                              && (t->total <= 0 || t->bytes == t->total);
        finish(t, complete);
    }
    if (m_transfers.isEmpty())
        m_timer->stop();
}

void KVSimFirmwareFetch::finish(Transfer* t, bool ok)
{
    // The transfer leaves the table before finished runs, so running() no longer counts it and the
    // handler may start another download.
    m_transfers.remove(t->easy);
    curl_multi_remove_handle(m_multi, t->easy);
    curl_easy_cleanup(t->easy);
    const Handlers handlers = std::move(t->handlers);
    const int percent = ok ? 100 : t->percent;
    delete t;
    handlers.finished(ok, percent);
}
