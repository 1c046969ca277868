#include "FuzzSupport.h"
#include "KVLogBackup.h"
#include "KVLogStruct.h"

// The log backup file the log page reads back is the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString file = fuzz::scratch() + QStringLiteral("/logs.xml");
    if (!fuzz::writeFile(file, fuzz::bytes(data, size)))
        return 0;
    QList<KVLogStruct *> rows;
    const KVLogBackup::ReadResult result = KVLogBackup::read(file, &rows);
    // Only a document of logs gives rows, and every row is a record.
    if (result != KVLogBackup::ReadResult::Rows && !rows.isEmpty())
        std::abort();
    for (const KVLogStruct *row : std::as_const(rows)) {
        if (!row)
            std::abort();
    }
    qDeleteAll(rows);
    return 0;
}
