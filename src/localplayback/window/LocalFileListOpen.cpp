/*
 * Opens a list of record files on the base class's thread and hands the result over once. Call
 * start(), wait for the end, then takeOpened(); the destructor closes a list that was not taken.
 */
#include "LocalFileListOpen.h"

#include "QKVAdapterOpenedPlay.h"

LocalFileListOpen::LocalFileListOpen(const QByteArray &entries, int count, QObject *parent)
    : FileReadThread(parent), m_entries(entries), m_count(count)
{
}

LocalFileListOpen::~LocalFileListOpen()
{
    // Comes first, because the thread's lambda reads m_entries and writes m_opened.
    stopAndWait();
    QKVAdapterCloseLocalPlayFile(m_opened);
}

void LocalFileListOpen::start()
{
    run([this] {
        LocalFileListRecord list;
        list.entries = reinterpret_cast<const FileListEntry *>(m_entries.constData());
        list.count = quint32(m_count);
        m_opened = QKVAdapterOpenLocalFileList(&list);
    });
}

void *LocalFileListOpen::takeOpened()
{
    // Written by the open's thread: only once it is over. A cancelled open plays nothing.
    if (!isJoinable())
        return nullptr;
    void *opened = m_opened;
    m_opened = nullptr;
    if (isCancelled()) {
        QKVAdapterCloseLocalPlayFile(opened);
        return nullptr;
    }
    return opened;
}
