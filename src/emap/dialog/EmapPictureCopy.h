#pragma once

#include "EmapFiles.h"
#include "FileReadThread.h"

#include <QSize>
#include <QString>

// EmapFiles::copyPicture on a thread of its own, so that neither a large picture's decode nor
// its copy holds the window; cancel() stops it and leaves no copy.
class EmapPictureCopy : public FileReadThread
{
    Q_OBJECT

public:
    EmapPictureCopy(const QString &source, const QString &target, QObject *parent = nullptr);
    ~EmapPictureCopy() override;

    void start() override;

    // After finished().
    EmapFiles::CopyResult result() const
    {
        return isCancelled() ? EmapFiles::CopyResult::Cancelled : m_result;
    }
    QSize original() const { return m_original; }
    QSize stored() const { return m_stored; }

private:
    QString m_source;
    QString m_target;
    EmapFiles::CopyResult m_result = EmapFiles::CopyResult::CannotOpen;
    QSize m_original;
    QSize m_stored;
};
