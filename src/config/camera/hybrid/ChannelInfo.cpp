/*
 * Turns each channel's record into a row of read-only texts: name, state, three stream
 * descriptions and two flags. The base page is given the parameter, the record size and the column
 * count, and cells supplies the texts.
 */
#include "ChannelInfo.h"

#include "ByteRecord.h"
#include "HybridChannels.h"
#include "LanguageTable.h"

#include <QTableWidget>

ChannelInfo::ChannelInfo(QWidget *parent)
    : ChannelTablePage(ParamId, RecordSize, 8, 2125, parent)
{
}

void ChannelInfo::initControls()
{
    QStringList headers;
    for (int id : {1489, 189, 1131, 621, 624, 1885, 1870, 1859})
        headers << getText(id);
    setTableLook(headers);
    const int widths[6] = {100, 100, 80, 200, 200, 200};
    for (int column = 0; column < 6; ++column)
        table()->setColumnWidth(column, widths[column]);
}

QStringList ChannelInfo::cells(const QByteArray &bytes, int index) const
{
    const ByteRecord r = ByteRecord::fromBytes(bytes);
    const bool analog = index < HybridChannels::analogCount(this);
    const bool on = r.u8(8) != 0;
    // The same state byte is worded differently for analog and IP channels.
    const int state = analog ? (on ? 1494 : 1493) : (on ? 179 : 178);
    QStringList out = {r.text(12, 36), getText(state)};
    const quint8 mask = r.u8(10);
    for (int s = 0; s < 3; ++s) {
        // Bit s tells whether stream s is described. Stream 1 takes its size from bytes 50 and 58,
        // frame rate from 81 and bit rate from 68; a clear bit gives text 2128.
        if (!(mask & (1u << s))) {
            out << getText(2128);
            continue;
        }
        out << QString::asprintf("%d x %d, %dFps, %dKbps", int(r.u16(48 + 2 * s)),
                                 int(r.u16(56 + 2 * s)), int(r.u8(80 + s)),
                                 int(r.u32(64 + 4 * s)));
    }
    const quint8 flags = r.u8(9);
    out << getText(flags & 0x01 ? 2129 : 2128) << getText(flags & 0x02 ? 2129 : 2128);
    return out;
}
