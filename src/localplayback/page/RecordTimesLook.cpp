/*
 * Reads the spans of a list of files one after another on the base class's thread, reporting one
 * progress figure for the whole list.
 */
#include "RecordTimesLook.h"

RecordTimesLook::RecordTimesLook(const QStringList &paths, QObject *parent)
    : FileReadThread(parent), m_paths(paths)
{
}

RecordTimesLook::~RecordTimesLook()
{
    // Stopped here because the work uses m_paths and m_spans, which are gone once this destructor
    // is done.
    stopAndWait();
}

void RecordTimesLook::start()
{
    run([this] {
        const qint64 files = m_paths.size();
        int told = -1;
        for (qint64 k = 0; k < files && !isCancelled(); ++k) {
            const KVRecordSpan::Span span =
                KVRecordSpan::read(m_paths.at(k), [&](qint64 done, qint64 total) {
                    // One step a per mille of the whole look: the window hears of progress,
                    // not of every block.
                    const qint64 inFile =
                        total > 0 ? qBound(qint64(0), done * 1000 / total, qint64(1000)) : 1000;
                    // With the second of four files half read, (1 * 1000 + 500) / 4 gives 375.
                    const int permille = int((k * 1000 + inFile) / files);
                    if (permille == told)
                        return !isCancelled();
                    told = permille;
                    return tell(permille, 1000);
                });
            // A file whose read a cancel overtakes is left out, even if its span came back ok.
            if (span.ok && !isCancelled())
                m_spans.append({m_paths.at(k), span});
        }
    });
}
