/*
 * Puts the input on disk as a spill file, reads it, writes what was read over the same file and
 * reads that back, aborting when the second reading reports damage or differs in row count,
 * comment or time.
 */
#include "FuzzSupport.h"
#include "KVLogStruct.h"
#include "LogSpillFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString file = fuzz::scratch() + QStringLiteral("/vexa.db.unwritten-logs");
    if (!fuzz::writeFile(file, fuzz::bytes(data, size)))
        return 0;
    LogSpillFile::Contents kept = LogSpillFile::read(file);
    // Whatever was read must survive being kept again and read back whole.
    QString error;
    if (!LogSpillFile::write(file, kept.batch, kept.rows, &error))
        std::abort();
    LogSpillFile::Contents again = LogSpillFile::read(file);
    // The first reading may report damage, since the input is arbitrary; a file just written may
    // not.
    if (!again.damage.isEmpty() || again.rows.size() != kept.rows.size())
        std::abort();
    for (qsizetype i = 0; i < kept.rows.size(); ++i) {
        if (again.rows.at(i)->m_strComment != kept.rows.at(i)->m_strComment
            || again.rows.at(i)->m_strHappenTime != kept.rows.at(i)->m_strHappenTime)
            std::abort();
    }
    qDeleteAll(kept.rows);
    qDeleteAll(again.rows);
    return 0;
}
