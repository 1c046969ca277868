#include "KVLogBackupReader.h"

#include "KVLogBackupRows.h"
#include "LanguageTable.h"

namespace {
constexpr int TextNoRoomForRows = 4842;
}

KVLogBackupReader::KVLogBackupReader(const QString &path, QObject *parent)
    : FileReadThread(parent), m_path(path)
{
}

KVLogBackupReader::~KVLogBackupReader()
{
    stopAndWait();
}

void KVLogBackupReader::start()
{
    if (isStarted())
        return;
    // The temporary file is made here, so the caller's thread owns it once the read is over.
    m_rows = std::make_unique<KVLogBackupRows>();
    run([this] {
        KVLogBackupRows *rows = m_rows.get();
        bool stored = rows->isValid();
        m_result = KVLogBackup::read(
            m_path,
            [rows, &stored](const KVLogBackup::Row &row) {
                stored = rows->append(row);
                return stored;
            },
            &m_why,
            [this](qint64 done, qint64 total) { return tell(done, total); });
        if (m_result == KVLogBackup::ReadResult::Rows)
            stored = rows->finish();
        if (!stored && m_result != KVLogBackup::ReadResult::Cancelled) {
            // The file was fine; the temporary folder had no room for its rows.
            m_result = KVLogBackup::ReadResult::Unreadable;
            m_why = getText(TextNoRoomForRows);
        }
    });
}

KVLogBackup::ReadResult KVLogBackupReader::result() const
{
    return isCancelled() ? KVLogBackup::ReadResult::Cancelled : m_result;
}

std::unique_ptr<KVLogBackupRows> KVLogBackupReader::takeRows()
{
    if (result() != KVLogBackup::ReadResult::Rows)
        return nullptr;
    return std::move(m_rows);
}
