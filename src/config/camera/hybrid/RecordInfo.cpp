/*
 * Turns each 32-byte recording record into five texts, which the base class completes with the
 * channel name to fill the six columns.
 */
#include "RecordInfo.h"

#include "ByteRecord.h"
#include "LanguageTable.h"

#include <QTableWidget>

RecordInfo::RecordInfo(QWidget *parent)
    : ChannelTablePage(ParamId, RecordSize, 6, 2126, parent)
{
}

void RecordInfo::initControls()
{
    setTableLook({getText(1489), getText(2127), getText(1275).remove(QLatin1Char(':')),
                  getText(706), getText(319), getText(317)});
    table()->setColumnWidth(2, 150);
}

// The order must match the headers set in initControls. The last field read ends at byte 19, well
// inside the record.
QStringList RecordInfo::cells(const QByteArray &bytes, int) const
{
    const ByteRecord r = ByteRecord::fromBytes(bytes);
    return {getText(r.u8(8) ? 1494 : 1493),
            r.u8(9) ? QStringLiteral("Compound Stream") : getText(623),
            QString::number(r.u8(10)), QString::number(r.u32(12)),
            QString::asprintf("%d x %d", int(r.u16(16)), int(r.u16(18)))};
}
