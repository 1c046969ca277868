#include "KVLogBackupReader.h"

#include "KVLogBackupRows.h"
#include "LanguageTable.h"

#include <QThread>

namespace {
constexpr int TextNoRoomForRows = 4842;
}

KVLogBackupReader::KVLogBackupReader(const QString &path, QObject *parent)
    : QObject(parent), m_path(path)
{
}

KVLogBackupReader::~KVLogBackupReader()
{
    if (m_thread) {
        cancel();
        m_thread->wait();
    }
}

void KVLogBackupReader::start()
{
    if (m_thread)
        return;
    // The temporary file is made here, so the caller's thread owns it once the read is over.
    m_rows = std::make_unique<KVLogBackupRows>();
    m_thread.reset(QThread::create([this] {
        KVLogBackupRows *rows = m_rows.get();
        bool stored = rows->isValid();
        m_result = KVLogBackup::read(
            m_path,
            [rows, &stored](const KVLogBackup::Row &row) {
                stored = rows->append(row);
                return stored;
            },
            &m_why,
            [this](qint64 done, qint64 total) {
                emit progress(total > 0 ? int(done * 1000 / total) : 1000);
                return !m_cancelled.load();
            });
        if (m_result == KVLogBackup::ReadResult::Rows)
            stored = rows->finish();
        if (!stored && m_result != KVLogBackup::ReadResult::Cancelled) {
            // The file was fine; the temporary folder had no room for its rows.
            m_result = KVLogBackup::ReadResult::Unreadable;
            m_why = getText(TextNoRoomForRows);
        }
    }));
    // The results are written before the thread ends, and read only after finished().
    connect(m_thread.get(), &QThread::finished, this, &KVLogBackupReader::finished);
    m_thread->start();
}

KVLogBackup::ReadResult KVLogBackupReader::result() const
{
    return m_cancelled ? KVLogBackup::ReadResult::Cancelled : m_result;
}

std::unique_ptr<KVLogBackupRows> KVLogBackupReader::takeRows()
{
    if (result() != KVLogBackup::ReadResult::Rows)
        return nullptr;
    return std::move(m_rows);
}
