#include "EmapPictureCopy.h"

EmapPictureCopy::EmapPictureCopy(const QString &source, const QString &target, QObject *parent)
    : FileReadThread(parent), m_source(source), m_target(target)
{
}

EmapPictureCopy::~EmapPictureCopy()
{
    stopAndWait();
}

void EmapPictureCopy::start()
{
    run([this] {
        m_result = EmapFiles::copyPicture(
            m_source, m_target, &m_original, &m_stored,
            [this](qint64 done, qint64 total) { return tell(done, total); });
    });
}
