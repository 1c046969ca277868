#include "EmapPictureCopy.h"

EmapPictureCopy::EmapPictureCopy(const QString &source, const QString &target, QObject *parent)
    : FileReadThread(parent), m_source(source), m_target(target)
{
}

EmapPictureCopy::~EmapPictureCopy()
{
    // Cancelled, or still running with nobody left to read its result.
    const bool unwanted = isCancelled() || !isJoinable();
    stopAndWait();
    // A copy cancelled is no copy, even one the cancel reached only once it was whole (its
    // window closed as it ended): nothing names it, so it goes rather than stay in the folder.
    // The name was free and this copy wrote it, so the file is its own.
    if (unwanted
        && (m_result == EmapFiles::CopyResult::Copied
            || m_result == EmapFiles::CopyResult::ScaledDown))
        EmapFiles::removePicture(m_target);
}

void EmapPictureCopy::start()
{
    run([this] {
        m_result = EmapFiles::copyPicture(
            m_source, m_target, &m_original, &m_stored,
            [this](qint64 done, qint64 total) { return tell(done, total); });
    });
}
