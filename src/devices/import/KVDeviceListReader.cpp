/*
 * Runs readEntries on the base class's thread, filling this object's members; the destructor stops
 * the thread before those members are destroyed.
 */
#include "KVDeviceListReader.h"

KVDeviceListReader::KVDeviceListReader(const QString &path, QObject *parent)
    : FileReadThread(parent), m_path(path)
{
}

KVDeviceListReader::~KVDeviceListReader()
{
    stopAndWait();
}

void KVDeviceListReader::start()
{
    run([this] {
        m_ok = KVDeviceListFile::readEntries(
            m_path, &m_entries, &m_why,
            [this](qint64 done, qint64 total) { return tell(done, total); });
    });
}

