/*
 * Edits a detector's name and its 24-byte settings block through ordinary controls. setSettings
 * stores the six words in m_words and spreads them over the controls; settings() writes the
 * controls back over that copy and returns the words. setSirenList fills the siren combo and takes
 * the linked code from m_words, so it has to follow setSettings. The name travels separately
 * through setName and name().
 */
#include "AlarmKitSub3.h"

#include "AlarmKitSensor.h"
#include "ByteRecord.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "DragPushButton.h"
#include "GroupBox.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "RecScheduleBox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

namespace {

QHBoxLayout *labelRow(QWidget *parent, int textId, QWidget *control)
{
    auto *label = new QLabel(getText(textId), parent);
    label->setFixedSize(100, 23);
    control->setFixedSize(200, 23);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addSpacing(10);
    row->addWidget(control);
    row->addStretch();
    return row;
}

} // namespace

// The block starts as zeros at its full size, so settings() and setSirenList can read it before
// setSettings has been called.
AlarmKitSub3::AlarmKitSub3(QWidget *parent)
    : ParamDlg(parent)
    , m_words(AlarmKitSensor::SettingsWords * 4, '\0')
{
    setFixedSize(600, 400);
    m_pInfo->hide();
    m_pName = new LineEdit(this, 1000);
    m_pValue = new LineEdit(this, 1000);
    m_pChoice = new ComboBox(this);
    m_pSiren = new ComboBox(this);
    m_pSiren->setFixedSize(200, 23);
    m_pBox1995 = new CheckBox(this);
    m_pBox1995->setText(getText(1995));
    m_pBox1475 = new CheckBox(this);
    m_pBox1475->setText(getText(1475));
    m_pBox1476 = new CheckBox(this);
    m_pBox1476->setText(getText(1476));
    m_pBox1996 = new CheckBox(this);
    m_pBox1996->setText(getText(1996));
    m_pBinding = new GroupBox(this);
    m_pBinding->setTitle(getText(1469));
    m_pBinding->setCheckable(true);
    m_pStrip = new RecScheduleBox(m_pBinding, 1, false);
    auto *inner = new QVBoxLayout(m_pBinding);
    inner->setContentsMargins(5, 5, 5, 5);
    inner->setSpacing(4);
    inner->addWidget(m_pStrip);

    auto *form = new QGridLayout;
    form->setContentsMargins(8, 8, 8, 8);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(15);
    form->addWidget(m_pBox1995, 0, 0);
    form->addWidget(m_pSiren, 0, 1);
    form->addWidget(m_pBox1475, 1, 0);
    form->addWidget(m_pBox1476, 1, 1);
    form->addWidget(m_pBox1996, 2, 0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    layout->addSpacing(50);
    layout->addLayout(labelRow(this, 717, m_pName));
    layout->addLayout(labelRow(this, 1994, m_pValue));
    layout->addLayout(labelRow(this, 1470, m_pChoice));
    layout->addLayout(form);
    layout->addWidget(m_pBinding);
    layout->addStretch();
}

void AlarmKitSub3::initControls()
{
    // At least one button is made even when the channel count is 0.
    m_pStrip->setButtonCount(qMax(1, m_channelCount));
    m_pStrip->setCheckAllText(getText(682));
    m_pStrip->setCheckAllWidth(35);
    m_pStrip->setFirstNumber(0);
    m_pStrip->setButtonsStyleSheet(RecScheduleBox::checkedBlueSheet());
    // The record binds 32 channels: the buttons beyond them are shown, not usable.
    for (int i = StripChannels; i < m_pStrip->buttonCount(); ++i)
        m_pStrip->button(i)->setEnabled(false);
    m_pChoice->clear();
    for (int id : {1509, 1512, 1513, 1515})
        m_pChoice->addItem(getText(id));
    m_pChoice->setCurrentIndex(0);
}

void AlarmKitSub3::setName(const QString &name)
{
    m_pName->setText(name);
}

QString AlarmKitSub3::name()
{
    return m_pName->text();
}

// The words are laid out in little-endian order and then read by byte offset. A first word of
// 0x01020000 becomes the bytes 00 00 02 01: value 0, choice 2 and m_pBox1995 ticked.
void AlarmKitSub3::setSettings(const quint32 words[6])
{
    for (int k = 0; k < AlarmKitSensor::SettingsWords; ++k)
        qToLittleEndian<quint32>(words[k], m_words.data() + 4 * k);
    const ByteRecord r = ByteRecord::fromBytes(m_words);
    m_pValue->setText(QString::number(r.u16(0)));
    m_pChoice->setCurrentIndex(r.u8(2));
    m_pBox1995->setChecked(r.u8(3) != 0);
    m_pBox1475->setChecked(r.u8(8) != 0);
    m_pBox1476->setChecked(r.u8(9) != 0);
    m_pBinding->setChecked(r.u8(10) != 0);
    m_pBox1996->setChecked(r.u8(11) != 0);
    // Cleared first: the buttons beyond the mask must not keep another sensor's state.
    const quint32 none[RecScheduleBox::MaskWords] = {};
    m_pStrip->setCheckedMask(none);
    m_pStrip->setCheckedMask32(r.u32(4));
}

// Not a plain getter: the result also replaces m_words, so a later call starts from it.
void AlarmKitSub3::settings(quint32 words[6])
{
    // Starting from the kept bytes preserves what has no control here, namely the last two words
    // at bytes 16 to 23.
    ByteRecord r = ByteRecord::fromBytes(m_words);
    bool ok = false;
    const qint64 value = m_pValue->text().trimmed().toLongLong(&ok);
    // Text that is not a number gives 0, and a larger number keeps its low 16 bits, so 65546 is
    // stored as 10.
    r.setU16(0, quint16(ok ? value & 0xFFFF : 0));
    // Without a selection the byte read earlier stays, which covers a stored choice that the combo
    // has no item for.
    if (m_pChoice->currentIndex() >= 0)
        r.setU8(2, quint8(m_pChoice->currentIndex()));
    r.setU8(3, m_pBox1995->isChecked() ? 1 : 0);
    // Before setSirenList has run the combo is empty, and the linked code is then left as it was.
    if (m_pSiren->currentIndex() >= 0)
        r.setU32(12, m_pSiren->currentData().toUInt());
    r.setU8(8, m_pBox1475->isChecked() ? 1 : 0);
    r.setU8(9, m_pBox1476->isChecked() ? 1 : 0);
    r.setU8(11, m_pBox1996->isChecked() ? 1 : 0);
    r.setU8(10, m_pBinding->isChecked() ? 1 : 0);
    // The mask is stored even when the binding group is unticked, so switching the binding off
    // does not lose the channels. Only the first mask word fits the record.
    r.setU32(4, m_pStrip->checkedMask()[0]);
    m_words = r.bytes();
    for (int k = 0; k < AlarmKitSensor::SettingsWords; ++k)
        words[k] = r.u32(4 * k);
}

void AlarmKitSub3::setSirenList(const QByteArray *records)
{
    // Offset 12 in the block is offset 52 in the whole record, as the block starts at 40.
    const quint32 linked = ByteRecord::fromBytes(m_words).u32(12);
    m_pSiren->clear();
    int chosen = -1;
    const int count = records ? int(records->size()) / AlarmKitSensor::RecordSize : 0;
    for (int n = 0; n < count; ++n) {
        const ByteRecord r = ByteRecord::fromBytes(
            records->mid(n * AlarmKitSensor::RecordSize, AlarmKitSensor::RecordSize));
        if (r.u8(AlarmKitSensor::KindOffset) != AlarmKitSensor::Siren)
            continue;
        const quint32 code = r.u32(AlarmKitSensor::CodeOffset);
        m_pSiren->addItem(r.text(AlarmKitSensor::NameOffset, AlarmKitSensor::NameWidth), code);
        // If several sirens share the code, the first one is picked.
        if (chosen < 0 && code == linked)
            chosen = m_pSiren->count() - 1;
    }
    // The extra item carries the linked code as its data, which settings() writes back unchanged.
    // With sirens 11 and 22 and a link to 33, it becomes the third item, at index 2. A link of 0
    // is handled the same way when no siren has that code.
    if (chosen < 0) {
        m_pSiren->addItem(getText(ExtraSirenText), linked);
        chosen = m_pSiren->count() - 1;
    }
    m_pSiren->setCurrentIndex(chosen);
}
