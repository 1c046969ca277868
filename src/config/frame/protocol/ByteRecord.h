#pragma once

#include <QByteArray>
#include <QString>

// A fixed-size little-endian device record that a page keeps whole: filled by the device,
// edited field by field, sent back whole, so every byte no field names goes back as it came.
// Reads outside the record give 0 (or an empty text) and writes outside it are dropped: a
// short or damaged record never makes a page read or write past its end.
class ByteRecord
{
public:
    ByteRecord() = default;
    // A zero-filled record of `size` bytes.
    explicit ByteRecord(int size);
    // The record exactly as given (its size is the given bytes' size).
    static ByteRecord fromBytes(const QByteArray &bytes);

    int size() const { return int(m_bytes.size()); }
    char *data() { return m_bytes.data(); }
    const char *constData() const { return m_bytes.constData(); }
    const QByteArray &bytes() const { return m_bytes; }
    // Every byte zero, the size kept.
    void clear();
    // Takes `bytes` into the record: as many as fit, the rest of the record kept.
    void assign(const QByteArray &bytes);

    quint8 u8(int offset) const;
    quint16 u16(int offset) const;
    quint32 u32(int offset) const;
    qint32 i32(int offset) const { return qint32(u32(offset)); }
    quint64 u64(int offset) const;
    void setU8(int offset, quint8 value);
    void setU16(int offset, quint16 value);
    void setU32(int offset, quint32 value);
    void setI32(int offset, qint32 value) { setU32(offset, quint32(value)); }

    // A UTF-8 text field of `width` bytes: read up to its first zero byte inside the field
    // (a field filled to the end needs no terminator).
    QString text(int offset, int width) const;
    // Writes the text zero-filled into the field, cut between whole characters so that at least
    // one terminating zero byte fits, unless the field held no zero byte (the device filled it
    // to its end): then the text may fill it too. Never past the field.
    void setText(int offset, int width, const QString &text);

    QByteArray raw(int offset, int length) const;


    // The text's UTF-8 bytes for a field of maxBytes, cut between whole characters and never
    // holding a stand-in for what was no text (TypedText::encode, the one way typed text
    // reaches a field).
    static QByteArray utf8Prefix(const QString &text, int maxBytes);

private:
    bool fits(int offset, int length) const;

    QByteArray m_bytes;
};
