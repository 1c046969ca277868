#pragma once

#include "ByteRecord.h"
#include "KVAdapterRecords.h"

#include <QList>
#include <QString>

class ParamDlg;
class QObject;
class QWidget;

// What the per-channel pages share: how many channel records they keep, the selector of their
// queries, the channel list's texts and the edit a page posts to itself.
namespace PageChannels {

enum { MaxChannels = 64 };

// The channel count capped at 64 records; a device reporting more is named in a debug line.
int cappedCount(int channelCount, const char *page);
// A selector asking for every channel the pages keep: the bits of channels 0 to 63.
ParamSelector selectorFor();
// Text 1487 followed directly by the channel number (from 1).
QString channelText(int channel);
// One PageModifiedEvent posted to the page, as an operator's edit would.
void postModified(QObject *page);
// The copy window's top-left corner goes to the bottom-left corner of the button.
void placeBelow(QWidget *window, QWidget *button);

// One read of a parameter's records (or of the device's defaults for them) through the
// callbacks (given `user`), for every channel the pages keep when `allChannels` is set. A failed
// read disables the page. Returns the adapter's result.
struct RecordQuery
{
    quint32 paramId = 0;
    quint32 headerSize = 0;
    QKVParamCallback header = nullptr;
    quint32 itemSize = 0;
    QKVParamCallback item = nullptr;
    void *user = nullptr;
    bool allChannels = true;
};
int queryRecords(QWidget *page, void *loginHandle, const RecordQuery &query, bool defaults);

// The records one after the other, as a request carries them.
QByteArray joined(const QList<ByteRecord> &records);
// A Save of a parameter's records: the header (none when null) and every item sent with only
// the fields the operator changed taken from the page's copies (the page's RecordEdits); once
// the device accepted them, the copies hold what was sent and count as read. Returns the
// adapter's result.
int saveRecords(ParamDlg *page, quint32 paramId, ByteRecord *header, QList<ByteRecord> &items);

} // namespace PageChannels
