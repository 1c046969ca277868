#include "FileReadProgress.h"

#include "FileReadThread.h"
#include "LanguageTable.h"

#include <QEventLoop>
#include <QProgressDialog>

namespace {
constexpr int TextCancel = 1496;
constexpr int ShowAfterMs = 400;
} // namespace

namespace FileReadProgress {

void run(FileReadThread &reader, const QString &label, QWidget *parent)
{
    QProgressDialog progress(label, getText(TextCancel), 0, 1000, parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(ShowAfterMs);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QObject::connect(&progress, &QProgressDialog::canceled, &reader, &FileReadThread::cancel);
    QObject::connect(&reader, &FileReadThread::progress, &progress, &QProgressDialog::setValue);
    QEventLoop loop;
    bool ended = false;
    QObject::connect(&reader, &FileReadThread::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    reader.start();
    loop.exec();
    // The loop also ends when the client is told to end (a termination ends every event loop):
    // the read still going is cancelled, and in every case its thread is over before the
    // caller reads a result it would still be writing.
    if (!ended)
        reader.cancel();
    reader.join();
    // Closing the window counts as cancelling it: the read is over by now.
    progress.disconnect(&reader);
    progress.close();
}

} // namespace FileReadProgress
