#pragma once

#include "FileReadThread.h"
#include "KVRecordSpan.h"

#include <QList>
#include <QPair>
#include <QStringList>

// The look at the record files whose rows lack their times, on a thread of its own, before the
// page builds its days and day lists: each file's first and last frames, which for a file
// without an index (cut off by a crash) means reading it through. progress() counts the files
// and the bytes of the one being read; a cancel leaves the files not yet read without times.
class RecordTimesLook : public FileReadThread
{
    Q_OBJECT

public:
    explicit RecordTimesLook(const QStringList &paths, QObject *parent = nullptr);
    ~RecordTimesLook() override;

    void start() override;

    // After finished(): the files read whole, with their spans, in the order given.
    QList<QPair<QString, KVRecordSpan::Span>> spans() const { return m_spans; }

private:
    QStringList m_paths;
    QList<QPair<QString, KVRecordSpan::Span>> m_spans;
};
