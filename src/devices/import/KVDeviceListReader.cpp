#include "KVDeviceListReader.h"

#include <QThread>

KVDeviceListReader::KVDeviceListReader(const QString &path, QObject *parent)
    : QObject(parent), m_path(path)
{
}

KVDeviceListReader::~KVDeviceListReader()
{
    if (m_thread) {
        cancel();
        m_thread->wait();
    }
}

void KVDeviceListReader::start()
{
    if (m_thread)
        return;
    m_thread.reset(QThread::create([this] {
        m_ok = KVDeviceListFile::readEntries(
            m_path, &m_entries, &m_why, [this](qint64 done, qint64 total) {
                emit progress(total > 0 ? int(done * 1000 / total) : 1000);
                return !m_cancelled.load();
            });
    }));
    // The results are written before the thread ends, and read only after finished().
    connect(m_thread.get(), &QThread::finished, this, &KVDeviceListReader::finished);
    m_thread->start();
}

