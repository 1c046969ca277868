/*
 * Edits the device's SNMP record and shows only the rows that its version and trap boxes call for.
 * The boxes' stateChanged signals drive the visibility, so a click and a value set by loadControls
 * take the same path through versionChanged and OnSNMPTrapClicked. queryParam fills m_record and
 * then the controls; setParam checks the input, composes a changed copy of m_record and sends it.
 * m_trapTakenOff links the version boxes to the trap box: it remembers that traps were switched
 * off along with the last version.
 */
#include "SnmpBase.h"

#include "CheckBox.h"
#include "DeviceRecordIo.h"
#include "FieldHint.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "PageProtocol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

namespace {

// The fields lie end to end: version at 4, texts of 16 bytes at 5 and 21, trap switch at 37, a
// third text at 38, the four address bytes at 54, then the two flags.
enum { VersionAt = 4, TrapAt = 37, AddressAt = 54, Flag1At = 58, Flag2At = 59 };
// Entry k belongs to Row(k), so this order and the order of the first three rows must agree.
const int kCommunityAt[3] = {5, 21, 38};

} // namespace

SnmpBase::SnmpBase(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(1942));
    m_pV1 = new CheckBox(this);
    m_pV1->setText(getText(1943));
    m_pV2c = new CheckBox(this);
    m_pV2c->setText(getText(1944));
    m_pTrap = new CheckBox(this);
    m_pTrap->setText(getText(1945));
    m_pFlag1 = new CheckBox(this);
    m_pFlag2 = new CheckBox(this);
    const int labels[RowCount] = {1946, 1947, 1948, 1949, 1950, 1951};
    for (int row = 0; row < RowCount; ++row) {
        m_pLabels[row] = new QLabel(getText(labels[row]), this);
        m_pLabels[row]->setFixedSize(125, 23);
        if (row <= TrapAddress) {
            // A text field holds 15 bytes and its terminating zero.
            auto *edit = new LineEdit(this, row == TrapAddress ? 15 : TextWidth - 1);
            edit->setFixedSize(200, 23);
            m_pControls[row] = edit;
        }
    }
    m_pControls[TrapFlag1] = m_pFlag1;
    m_pControls[TrapFlag2] = m_pFlag2;
    m_pFlag1->setText(getText(1494));
    m_pFlag2->setText(getText(1494));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    layout->addSpacing(10);
    layout->addWidget(m_pInfo);
    // A row without a label holds a box that carries its own text.
    auto addRow = [layout](QWidget *label, QWidget *control) {
        auto *r = new QHBoxLayout;
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(0);
        r->addSpacing(10);
        if (label) {
            r->addWidget(label);
            r->addSpacing(10);
        }
        r->addWidget(control);
        r->addStretch();
        layout->addSpacing(10);
        layout->addLayout(r);
    };
    addRow(nullptr, m_pV1);
    addRow(nullptr, m_pV2c);
    addRow(m_pLabels[Community1], m_pControls[Community1]);
    addRow(m_pLabels[Community2], m_pControls[Community2]);
    addRow(nullptr, m_pTrap);
    for (int row = TrapCommunity; row < RowCount; ++row)
        addRow(m_pLabels[row], m_pControls[row]);
    layout->addStretch();
    // stateChanged also fires when code sets a box, which is how loading a record shows and hides
    // the right rows.
    connect(m_pV1, &QCheckBox::stateChanged, this, &SnmpBase::OnSNMPV1Clicked);
    connect(m_pV2c, &QCheckBox::stateChanged, this, &SnmpBase::OnSNMPV2CClicked);
    connect(m_pTrap, &QCheckBox::stateChanged, this, &SnmpBase::OnSNMPTrapClicked);

    const auto bind = [this](QWidget *input, int offset, int width, RecordEdits::Kind kind) {
        bindField(input, ParamId, RecordEdits::Header, {offset, width}, kind);
    };
    // The two versions are bits of one byte; the page keeps the byte's other bits.
    bind(m_pV1, VersionAt, 1, RecordEdits::Kind::Flag);
    bind(m_pV2c, VersionAt, 1, RecordEdits::Kind::Flag);
    bind(m_pTrap, TrapAt, 1, RecordEdits::Kind::Flag);
    for (int k = 0; k < 3; ++k)
        bind(m_pControls[k], kCommunityAt[k], TextWidth, RecordEdits::Kind::Text);
    // The receiver of the traps is a host: no multicast, reserved or broadcast address.
    bindValue(m_pControls[TrapAddress], ParamId, RecordEdits::Header, {AddressAt, 4},
              ValueRules::Kind::ServerAddress);
    bind(m_pFlag1, Flag1At, 1, RecordEdits::Kind::Flag);
    bind(m_pFlag2, Flag2At, 1, RecordEdits::Kind::Flag);
    // Both versions off takes the traps off with them.
    for (CheckBox *version : {m_pV1, m_pV2c}) {
        // clicked comes from the operator and not from setChecked, so loading a record marks
        // nothing. By the time it arrives, stateChanged has already made versionChanged untick the
        // trap box.
        connect(version, &QCheckBox::clicked, this, [this] {
            if (!m_pV1->isChecked() && !m_pV2c->isChecked())
                edits().markEdited(ParamId, RecordEdits::Header, {TrapAt, 1});
        });
    }
}

// Gives null for the two flag rows, whose controls are check boxes.
LineEdit *SnmpBase::edit(Row row) const
{
    return row <= TrapAddress ? static_cast<LineEdit *>(m_pControls[row]) : nullptr;
}

bool SnmpBase::rowVisible(Row row) const
{
    // isHidden tells whether the row itself was hidden, so the answer holds even while the page is
    // not on screen.
    return !m_pControls[row]->isHidden();
}

void SnmpBase::setRowVisible(Row row, bool on)
{
    m_pLabels[row]->setVisible(on);
    m_pControls[row]->setVisible(on);
}

void SnmpBase::initControls()
{
    m_pV1->setChecked(false);
    m_pV2c->setChecked(false);
    m_pTrap->setChecked(false);
    m_pTrap->hide();
    // Hidden directly, because clearing a box that is already clear raises no signal and would
    // leave the rows showing.
    for (int row = 0; row < RowCount; ++row)
        setRowVisible(Row(row), false);
}

// `self` is the box that changed. With V1 and traps on, unticking V1 hides everything and unticks
// the traps; ticking V2c afterwards brings the rows and the trap tick back. While the other
// version is still on, unticking one changes nothing here.
void SnmpBase::versionChanged(CheckBox *self, CheckBox *other)
{
    if (self->isChecked()) {
        setRowVisible(Community1, true);
        setRowVisible(Community2, true);
        m_pTrap->show();
        if (m_trapTakenOff)
            m_pTrap->setChecked(true);
        m_trapTakenOff = false;
    } else if (!other->isChecked()) {
        setRowVisible(Community1, false);
        setRowVisible(Community2, false);
        m_pTrap->hide();
        // Must be noted before the next step clears the box, or the tick could not be restored.
        m_trapTakenOff = m_trapTakenOff || m_pTrap->isChecked();
        m_pTrap->setChecked(false);
    }
}

void SnmpBase::OnSNMPV1Clicked()
{
    versionChanged(m_pV1, m_pV2c);
}

void SnmpBase::OnSNMPV2CClicked()
{
    versionChanged(m_pV2c, m_pV1);
}

// Runs for versionChanged's setChecked calls too, so the four trap rows disappear along with the
// trap box.
void SnmpBase::OnSNMPTrapClicked()
{
    const bool on = m_pTrap->isChecked();
    for (Row row : {TrapCommunity, TrapAddress, TrapFlag1, TrapFlag2})
        setRowVisible(row, on);
}

int SnmpBase::queryParam()
{
    const int result = DeviceRecordIo::queryOwnSelector(m_loginHandle, ParamId, &m_record);
    if (result != 0) {
        // The frame reports the failure and queries again on the next visit.
        setEnabled(false);
        return result;
    }
    loadControls();
    edits().setRead(ParamId, RecordEdits::Header, m_record.bytes());
    m_queried = true;
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

void SnmpBase::loadControls()
{
    const quint8 versions = m_record.u8(VersionAt);
    // Bit 0 is V1 and bit 1 is V2c, so a byte of 3 ticks both.
    m_pV1->setChecked(versions & 0x01);
    m_pV2c->setChecked(versions & 0x02);
    // Set after the versions: ticking a version can tick the trap box again from m_trapTakenOff,
    // and the record's value has to win.
    m_pTrap->setChecked(m_record.u8(TrapAt) != 0);
    for (int k = 0; k < 3; ++k)
        edit(Row(k))->setText(m_record.text(kCommunityAt[k], TextWidth));
    edit(TrapAddress)->setText(QString::asprintf("%03d.%03d.%03d.%03d",
                                                 m_record.u8(AddressAt),
                                                 m_record.u8(AddressAt + 1),
                                                 m_record.u8(AddressAt + 2),
                                                 m_record.u8(AddressAt + 3)));
    m_pFlag1->setChecked(m_record.u8(Flag1At) != 0);
    m_pFlag2->setChecked(m_record.u8(Flag2At) != 0);
    // Unticking the last version during this load may have set the flag; left on, it would tick
    // the traps at the operator's next version click.
    m_trapTakenOff = false;
}

// Needs exactly four parts of 0 to 255, and accepts 0.0.0.0. `parts` is written as the text is
// read, so after a false return it may be half filled and must not be used.
bool SnmpBase::parseAddress(const QString &text, quint8 parts[4])
{
    const QStringList fields = text.trimmed().split(QLatin1Char('.'));
    if (fields.size() != 4)
        return false;
    for (int k = 0; k < 4; ++k) {
        bool ok = false;
        const int value = fields[k].trimmed().toInt(&ok, 10);
        if (!ok || value < 0 || value > 255)
            return false;
        parts[k] = quint8(value);
    }
    return true;
}

int SnmpBase::setParam()
{
    if (!m_queried)
        return 1;
    // The trap address changed is one by the address's rule, refused as on every page.
    if (!checkEdits())
        return SaveRefused;
    quint8 parts[4] = {};
    // Parsed even when the address was not edited or its row is hidden, since all four bytes are
    // written below.
    if (!parseAddress(edit(TrapAddress)->text(), parts)) {
        LineEdit *field = edit(TrapAddress);
        field->setToolTip(getText(371));
        FieldHint::show(field, getText(371));
        return 1;
    }
    edit(TrapAddress)->setToolTip(QString());
    ByteRecord r = m_record;
    // Clears the two version bits and keeps the rest: 0x05 with only V2c ticked becomes 0x04 and
    // then 0x06.
    quint8 versions = r.u8(VersionAt) & ~quint8(0x03);
    versions |= (m_pV1->isChecked() ? 0x01 : 0) | (m_pV2c->isChecked() ? 0x02 : 0);
    r.setU8(VersionAt, versions);
    r.setU8(TrapAt, m_pTrap->isChecked() ? 1 : 0);
    for (int k = 0; k < 3; ++k)
        r.setText(kCommunityAt[k], TextWidth, edit(Row(k))->text());
    for (int k = 0; k < 4; ++k)
        r.setU8(AddressAt + k, parts[k]);
    r.setU8(Flag1At, m_pFlag1->isChecked() ? 1 : 0);
    r.setU8(Flag2At, m_pFlag2->isChecked() ? 1 : 0);
    return sendHeaderEdits(ParamId, r, &m_record);
}
