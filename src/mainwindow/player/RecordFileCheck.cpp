#include "RecordFileCheck.h"

#include "GuardedFileReader.h"
#include "LanguageTable.h"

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
}

void RecordFileCheck::start()
{
    run([this] { m_refusal = KVMediaInput::check(m_path, KVMediaInput::MaxRecordBytes,
                                                 cancelFlag()); });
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
