#pragma once

#include "ByteRecord.h"

#include <QString>

// One device account of the users parameter (505): 272 bytes the page edits field by field and
// sends back whole. Passwords sit in a short form (8 bytes at 8 and 16) or a long form (32 bytes
// at 80 and 112); a field filled to its end has no terminator. Channel rights are 256-bit masks:
// the first word in the base block, the other seven in the extension further on.
namespace UserRecord {

enum {
    Size = 272,
    HeaderSize = 48,
    NameOffset = 24,
    NameWidth = 9,
    PasswordUse = 34,
    Enabled = 35,
    Rights = 40,
    MaskWords = 8
};

enum Channel { Preview = 0, Playback = 1, Backup = 2, Ptz = 3 };

QString name(const ByteRecord &record);
void setName(ByteRecord &record, const QString &name);

// The password (or its confirmation) in the form the device uses, read within the field.
QString password(const ByteRecord &record, bool longForm, bool confirmation = false);
// Zero-filled, cut to the field; a full field keeps no terminator.
void setPassword(ByteRecord &record, bool longForm, bool confirmation, const QString &text);

// The right byte (60..63) of a channel right.
int rightOffset(Channel channel);
void mask(const ByteRecord &record, Channel channel, quint32 words[MaskWords]);
// Where word `word` of a channel right's mask lies in the record.
int maskOffset(Channel channel, int word);
// Writes all eight words; bits of channels beyond channelCount keep the record's values.
void setMask(ByteRecord &record, Channel channel, const quint32 words[MaskWords],
             int channelCount);

// Writes `bytes` zero-filled into a field of `width` bytes, cut to the field.
void setField(ByteRecord &record, int offset, int width, const QByteArray &bytes);

} // namespace UserRecord
