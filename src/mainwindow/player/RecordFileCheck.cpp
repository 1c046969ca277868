#include "RecordFileCheck.h"

#include "GuardedFileReader.h"
#include "LanguageTable.h"
#include "MediaFileNames.h"
#include "QKVAdapterOpenedPlay.h"

namespace {
constexpr int TextNotARecord = 5271;
} // namespace

RecordFileCheck::RecordFileCheck(const QString &path, QObject *parent)
    : FileReadThread(parent), m_path(path)
{
}

RecordFileCheck::~RecordFileCheck()
{
    stopAndWait();
    QKVAdapterCloseLocalPlayFile(m_opened);
}

void *RecordFileCheck::takeOpened()
{
    // Written by the check's thread: only once it is over.
    if (!isJoinable())
        return nullptr;
    void *opened = m_opened;
    m_opened = nullptr;
    return opened;
}

void RecordFileCheck::start()
{
    run([this] {
        m_refusal = KVMediaInput::check(m_path, KVMediaInput::MaxRecordBytes, cancelFlag());
        if (m_refusal != KVMediaInput::Refusal::None)
            return;
        int told = -1;
        m_span = KVRecordSpan::read(m_path, [this, &told](qint64 done, qint64 total) {
            // One step a per mille: the window hears of progress, not of every block.
            const int permille =
                total > 0 ? int(qBound(qint64(0), done * 1000 / total, qint64(1000))) : 1000;
            if (permille == told)
                return !isCancelled();
            told = permille;
            return tell(done, total);
        });
        // A file whose video opens but holds no whole frame plays nothing.
        if (!m_span.ok && !isCancelled())
            m_refusal = KVMediaInput::Refusal::NotARecord;
        if (m_refusal != KVMediaInput::Refusal::None || isCancelled())
            return;
        // The engine's open reads the file's head again, and for a file without an index
        // seeks through what it holds: here, not at the play's start on the window's thread.
        // The path as the start is given it, so that the start knows the file for its own.
        LocalPlayFileRecord named;
        MediaFileNames::copyUtf8(named.path, m_path, int(sizeof named.path));
        m_opened = QKVAdapterOpenLocalPlayFile(named.path, m_span.lastUs);
    });
}

QString RecordFileCheck::refusalText(KVMediaInput::Refusal refusal)
{
    using Guard = GuardedFileReader;
    switch (refusal) {
    case KVMediaInput::Refusal::None:
    case KVMediaInput::Refusal::Cancelled: return QString();
    case KVMediaInput::Refusal::CannotOpen:
        return Guard::refusalText(Guard::Refusal::CannotOpen, 0);
    case KVMediaInput::Refusal::NotAFile: return Guard::refusalText(Guard::Refusal::NotAFile, 0);
    case KVMediaInput::Refusal::TooLarge:
        return Guard::refusalText(Guard::Refusal::TooLarge, KVMediaInput::MaxRecordBytes);
    case KVMediaInput::Refusal::NotARecord: return getText(TextNotARecord);
    }
    return QString();
}
