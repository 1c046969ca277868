#include "FileReadProgress.h"

#include "FileReadThread.h"
#include "LanguageTable.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>

namespace {
constexpr int TextCancel = 1496;
constexpr int ShowAfterMs = 400;
} // namespace

namespace FileReadProgress {

bool run(FileReadThread &reader, const QString &label, QWidget *parent)
{
    const QPointer<QWidget> owner(parent);
    // On the heap: a parent deleted during the wait takes its child window with it, which a
    // window on this stack would not survive.
    const QPointer<QProgressDialog> progress =
        new QProgressDialog(label, getText(TextCancel), 0, 1000, parent);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(ShowAfterMs);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    QObject::connect(progress, &QProgressDialog::canceled, &reader, &FileReadThread::cancel);
    QObject::connect(&reader, &FileReadThread::progress, progress, &QProgressDialog::setValue);
    QEventLoop loop;
    bool ended = false;
    QObject::connect(&reader, &FileReadThread::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    // The parent gone, nothing is left to read for: the read is cancelled and the wait ends.
    if (parent) {
        QObject::connect(parent, &QObject::destroyed, &loop, [&] {
            reader.cancel();
            loop.quit();
        });
    }
    reader.start();
    loop.exec();
    // The loop also ends when the client is told to end (a termination ends every event loop):
    // the read still going is cancelled, and in every case its thread is over before the
    // caller reads a result it would still be writing.
    if (!ended)
        reader.cancel();
    reader.join();
    if (progress) {
        // Closing the window counts as cancelling it: the read is over by now.
        progress->disconnect(&reader);
        progress->close();
        delete progress.data();
    }
    return !parent || owner;
}

} // namespace FileReadProgress
