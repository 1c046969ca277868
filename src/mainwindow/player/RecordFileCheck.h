#pragma once

#include "FileReadThread.h"
#include "KVMediaInput.h"
#include "KVRecordSpan.h"

#include <QString>

// The look at a record file the operator chose before it plays, on a thread of its own: the
// media engine's door (a regular file under the record limit, one of the client's containers,
// its video found within a bounded read) answers whether it would play, and why not; then the
// file's last frame is found, which for a file without an index (cut off by a crash) means
// reading it through, so the play starts knowing its length without the window waiting; last
// the engine opens the file for the play, which the play's start takes over (takeOpened()), so
// that the window waits on no read of the file at all.
class RecordFileCheck : public FileReadThread
{
    Q_OBJECT

public:
    explicit RecordFileCheck(const QString &path, QObject *parent = nullptr);
    ~RecordFileCheck() override;

    void start() override;

    // After finished().
    KVMediaInput::Refusal refusal() const
    {
        return isCancelled() ? KVMediaInput::Refusal::Cancelled : m_refusal;
    }
    // The file's first and last frames, after finished() with no refusal.
    KVRecordSpan::Span span() const { return m_span; }
    // The operator's words for a refusal (empty for none or a cancel).
    static QString refusalText(KVMediaInput::Refusal refusal);
    // The file as the engine opened it for the play (QKVAdapterStartOpenedLocalPlay), after
    // finished() with no refusal; the caller owns it from here. Null once taken.
    void *takeOpened();

private:
    QString m_path;
    KVMediaInput::Refusal m_refusal = KVMediaInput::Refusal::CannotOpen;
    KVRecordSpan::Span m_span;
    void *m_opened = nullptr;
};
