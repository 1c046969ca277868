#include "StartupFonts.h"

#include <QFontDatabase>
#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace {

class FontRead : public QRunnable
{
public:
    FontRead() { setAutoDelete(false); }
    void run() override
    {
        // Held here too: the main thread may free the task the moment the end is signalled.
        const std::shared_ptr<QSemaphore> done = m_done;
        QFontDatabase::families();
        done->release();
    }
    void awaitEnd() { m_done->acquire(); }

private:
    std::shared_ptr<QSemaphore> m_done = std::make_shared<QSemaphore>();
};

// Only the main thread starts and finishes the read.
std::unique_ptr<FontRead> &pendingRead()
{
    static std::unique_ptr<FontRead> read;
    return read;
}

} // namespace

void StartupFonts::warmUp()
{
    // The database's functions are serialised by its own lock. The pool outlives the
    // application object: a client that ends at once takes the read back or waits for it first
    // (finish), or the read would begin on a font database already torn down.
    finish();
    pendingRead() = std::make_unique<FontRead>();
    QThreadPool::globalInstance()->start(pendingRead().get());
}

void StartupFonts::finish()
{
    std::unique_ptr<FontRead> &read = pendingRead();
    if (!read)
        return;
    if (!QThreadPool::globalInstance()->tryTake(read.get()))
        read->awaitEnd();
    read.reset();
}
