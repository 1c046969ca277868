/*
 * Builds a settings page from a Shape, a table that gives each row its place in the device's
 * record. The constructor creates one control per row and binds it to its bytes, initControls
 * fills the combos, queryParam reads the record and shows it, and setParam writes the inputs into
 * a copy and sends that. m_labels, m_controls and the shape's rows share one index, and the casts
 * between control types rely on the row's kind and the readOnly flag.
 */
#include "MobileRecordPage.h"

#include "ComboBox.h"
#include "DeviceRecordIo.h"
#include "FormKit.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "PageProtocol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <limits>

// The width keeps its default of 1, as an option is a single byte in the record.
MobileRecordPage::Field MobileRecordPage::Field::option(int offset, int labelTextId,
                                                       const QStringList &items)
{
    Field f;
    f.kind = Option;
    f.offset = offset;
    f.labelTextId = labelTextId;
    f.items = items;
    return f;
}

MobileRecordPage::Field MobileRecordPage::Field::text(int offset, int width, int labelTextId)
{
    Field f;
    f.kind = Text;
    f.offset = offset;
    f.width = width;
    f.labelTextId = labelTextId;
    return f;
}

MobileRecordPage::Field MobileRecordPage::Field::number(int offset, int labelTextId)
{
    Field f;
    f.kind = Number;
    f.offset = offset;
    f.width = 4;
    f.labelTextId = labelTextId;
    return f;
}

QStringList MobileRecordPage::texts(std::initializer_list<int> ids)
{
    QStringList out;
    for (int id : ids)
        out << getText(id);
    return out;
}

// The shape is copied into the page, so the caller's may be temporary. An editable number gets
// room for 11 characters, which is what -2147483648 needs; the largest unsigned value takes 10.
MobileRecordPage::MobileRecordPage(const Shape &shape, QWidget *parent)
    : ParamDlg(parent)
    , m_shape(shape)
    , m_record(shape.recordSize)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(shape.infoTextId));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(10);
    layout->addWidget(m_pInfo);
    layout->addSpacing(20);
    for (int row = 0; row < shape.rows.size(); ++row) {
        const Field &f = shape.rows[row];
        auto *label = new QLabel(getText(f.labelTextId), this);
        label->setFixedSize(shape.labelSize);
        QWidget *control = nullptr;
        if (shape.readOnly) {
            auto *edit = new QLineEdit(this);
            edit->setReadOnly(true);
            control = edit;
        } else if (f.kind == Field::Option) {
            control = new ComboBox(this);
        } else {
            // Texts may fill their whole field.
            control = new LineEdit(this, f.kind == Field::Text ? f.width : 11);
        }
        control->setFixedSize(shape.controlSize);
        if (!shape.readOnly) {
            const RecordEdits::Field field{f.offset, f.width};
            // A row with a value kind is bound by that kind, whether it is a text or a number, so
            // this test comes before those on the row's own kind. A text still has to be marked as
            // filling its field, since this branch skips the plain text one.
            if (f.value != ValueRules::Kind::None) {
                bindValue(control, quint32(shape.paramId), RecordEdits::Header, field, f.value);
                if (f.kind == Field::Text)
                    edits().setFillsField(control);
            } else if (f.kind == Field::Option)
                bindField(control, quint32(shape.paramId), RecordEdits::Header, field,
                          RecordEdits::Kind::List);
            else if (f.kind == Field::Text) {
                bindField(control, quint32(shape.paramId), RecordEdits::Header, field,
                          RecordEdits::Kind::Text);
                // Written to the field's last byte (writeText).
                edits().setFillsField(control);
            }
            else
                // The device's word, shown unsigned; a negative number gives its pattern.
                bindNumber(control, quint32(shape.paramId), RecordEdits::Header, field,
                           std::numeric_limits<qint32>::min(),
                           std::numeric_limits<quint32>::max());
        }
        m_labels.append(label);
        m_controls.append(control);
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        line->addSpacing(10);
        line->addWidget(label);
        line->addSpacing(10);
        line->addWidget(control);
        line->addStretch();
        if (row > 0)
            layout->addSpacing(10);
        layout->addLayout(line);
    }
    layout->addStretch();
}

void MobileRecordPage::initControls()
{
    // Read-only pages hold plain line edits even for options, so the combo cast below must not be
    // reached.
    if (m_shape.readOnly)
        return;
    for (int row = 0; row < m_shape.rows.size(); ++row) {
        if (m_shape.rows[row].kind != Field::Option)
            continue;
        auto *combo = static_cast<ComboBox *>(m_controls[row]);
        combo->clear();
        combo->addItems(m_shape.rows[row].items);
        combo->setCurrentIndex(0);
    }
}

quint32 MobileRecordPage::numberPattern(const QString &text)
{
    // The device's words are unsigned: values from 2^31 on are read as they are shown; a
    // negative number still gives its 32-bit pattern.
    bool ok = false;
    // Unsigned is tried first: "4294967295" gives 0xFFFFFFFF here, while "-1" fails and gives the
    // same pattern through the signed attempt. Text that fits neither, such as an empty one or
    // "4294967296", gives 0.
    const quint32 value = text.trimmed().toUInt(&ok, 10);
    if (ok)
        return value;
    const qint32 signedValue = text.trimmed().toInt(&ok, 10);
    return ok ? quint32(signedValue) : 0u;
}

void MobileRecordPage::writeText(ByteRecord *record, int offset, int width, const QString &text)
{
    const QByteArray bytes = ByteRecord::utf8Prefix(text, width);
    // Each byte of the field is written, so a shorter text leaves nothing of the old one: "abc" in
    // a 36-byte field gives 3 bytes and 33 zeros.
    for (int k = 0; k < width; ++k)
        record->setU8(offset + k, k < bytes.size() ? quint8(bytes[k]) : 0);
}

QString MobileRecordPage::readText(const ByteRecord &record, int offset, int width)
{
    const QByteArray raw = record.raw(offset, width);
    // A text that fills its field has no zero to stop at, so the whole width is taken then;
    // otherwise what follows the first zero is dropped.
    const int nul = raw.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? raw : raw.left(nul));
}

int MobileRecordPage::queryParam()
{
    // The read goes into a local record whose first word carries the record's size. On failure
    // m_record and the controls therefore keep what they had, and the error code goes back
    // unchanged.
    ByteRecord read(m_shape.recordSize);
    read.setU32(0, quint32(m_shape.recordSize));
    const int result =
        DeviceRecordIo::queryHeaderEx(m_loginHandle, m_shape.paramId, &read, true);
    if (result != 0)
        return result;
    m_record = read;
    loadControls();
    edits().setRead(quint32(m_shape.paramId), RecordEdits::Header, m_record.bytes());
    // From here on setParam may send; before the first successful read m_record holds no device
    // data to build on.
    m_queried = true;
    RemoteConfig::setPageReady(true);
    return 0;
}

void MobileRecordPage::loadControls()
{
    for (int row = 0; row < m_shape.rows.size(); ++row) {
        const Field &f = m_shape.rows[row];
        QString text;
        if (f.kind == Field::Text)
            text = readText(m_record, f.offset, f.width);
        else if (f.kind == Field::Number)
            text = QString::number(m_record.u32(f.offset));
        if (m_shape.readOnly) {
            static_cast<QLineEdit *>(m_controls[row])->setText(text);
        } else if (f.kind == Field::Option) {
            FormKit::showValue(static_cast<ComboBox *>(m_controls[row]),
                               m_record.u8(f.offset));
        } else {
            static_cast<QLineEdit *>(m_controls[row])->setText(text);
        }
    }
}

int MobileRecordPage::setParam()
{
    // Comes before the m_queried test, so a read-only page reports success even when it was never
    // read.
    if (m_shape.readOnly)
        return 0;
    if (!m_queried)
        return 1;
    if (!checkEdits())
        return SaveRefused;
    // Starting from the record as read carries the bytes that no row covers, such as the size word
    // at offset 0, through the save unchanged. The inputs go into the copy, so filling it leaves
    // m_record as it was.
    ByteRecord working = m_record;
    for (int row = 0; row < m_shape.rows.size(); ++row) {
        const Field &f = m_shape.rows[row];
        if (f.kind == Field::Option) {
            working.setU8(f.offset,
                          quint8(FormKit::valueOf(static_cast<ComboBox *>(m_controls[row]))));
            continue;
        }
        const QString text = static_cast<QLineEdit *>(m_controls[row])->text();
        if (f.kind == Field::Text)
            writeText(&working, f.offset, f.width, text);
        else
            working.setU32(f.offset, numberPattern(text));
    }
    return sendHeaderEdits(quint32(m_shape.paramId), working, &m_record);
}
