/*
 * Shows and saves the device's GB28181 registration record, with an enable box that shows or hides
 * six text rows. queryParam reads into m_record and loadControls spreads it over the inputs;
 * setParam checks the edits and sends what storeControls builds from them. The port is a 32-bit
 * number among texts, so each loop over the rows treats it apart.
 */
#include "GB28181.h"

#include "CheckBox.h"
#include "DeviceRecordIo.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "PageProtocol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The record's layout: enable byte at 4, four 64-byte texts at 5..260, port at 264..267 and the
// password at 268..395, the end of the 396 bytes.
enum { EnableAt = 4, PortAt = 264 };
// Offset and width of the text rows (the port row has none).
const int kRowTextAt[GB28181::RowCount] = {5, 69, 133, 197, 0, 268};
const int kRowTextWidth[GB28181::RowCount] = {64, 64, 64, 64, 0, 128};

} // namespace

GB28181::GB28181(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(QStringLiteral("GB28181"));
    m_pEnable = new CheckBox(this);
    m_pEnable->setText(getText(1494));
    const char *labels[RowCount] = {"Device ID",     "Alarm Input ID",  "SIP Server ID",
                                    "SIP Server IP", "SIP Server Port", "SIP Password"};
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    layout->addSpacing(10);
    layout->addWidget(m_pInfo);
    layout->addSpacing(10);
    layout->addWidget(m_pEnable);
    for (int row = 0; row < RowCount; ++row) {
        m_pLabels[row] = new QLabel(QString::fromLatin1(labels[row]), this);
        m_pLabels[row]->setFixedSize(100, 23);
        // A text holds its field less the terminating zero.
        m_pEdits[row] = new LineEdit(this, row == ServerPort ? 5 : kRowTextWidth[row] - 1);
        m_pEdits[row]->setFixedSize(300, 23);
        auto *r = new QHBoxLayout;
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(0);
        r->addWidget(m_pLabels[row]);
        r->addSpacing(50);
        r->addWidget(m_pEdits[row]);
        r->addStretch();
        layout->addSpacing(10);
        layout->addLayout(r);
    }
    layout->addStretch();
    m_pEdits[Password]->setEchoMode(QLineEdit::Password);
    connect(m_pEnable, &QCheckBox::stateChanged, this, &GB28181::OnEnableChanged);
    bindField(m_pEnable, ParamId, RecordEdits::Header, {EnableAt, 1}, RecordEdits::Kind::Flag);
    for (int row = 0; row < RowCount; ++row) {
        // The port row must not reach the text branches, because its entries in the offset and
        // width tables are 0.
        if (row == ServerPort)
            bindValue(m_pEdits[row], ParamId, RecordEdits::Header, {PortAt, 4},
                      ValueRules::Kind::Port);
        else if (row == ServerIp)
            bindValue(m_pEdits[row], ParamId, RecordEdits::Header,
                      {kRowTextAt[row], kRowTextWidth[row]}, ValueRules::Kind::Address);
        else
            bindField(m_pEdits[row], ParamId, RecordEdits::Header,
                      {kRowTextAt[row], kRowTextWidth[row]}, RecordEdits::Kind::Text);
    }
}

void GB28181::initControls()
{
    m_pEnable->setChecked(false);
    // Called directly because setChecked raises no signal when the box is already clear, and the
    // rows would then stay visible.
    OnEnableChanged();
}

// Hiding a row keeps its text, so storeControls still writes the hidden values when the box is
// clear.
void GB28181::OnEnableChanged()
{
    const bool on = m_pEnable->isChecked();
    for (int row = 0; row < RowCount; ++row) {
        m_pLabels[row]->setVisible(on);
        m_pEdits[row]->setVisible(on);
    }
}

int GB28181::queryParam()
{
    const int result = DeviceRecordIo::queryOwnSelector(m_loginHandle, ParamId, &m_record);
    if (result != 0) {
        // A failed read locks the page's inputs; a later successful one unlocks them.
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

void GB28181::loadControls()
{
    // A change of the box runs OnEnableChanged through its signal, which shows or hides the rows.
    // Any non-zero byte ticks it, and storeControls writes a ticked box as 1.
    m_pEnable->setChecked(m_record.u8(EnableAt) != 0);
    for (int row = 0; row < RowCount; ++row) {
        if (row != ServerPort)
            m_pEdits[row]->setText(m_record.text(kRowTextAt[row], kRowTextWidth[row]));
    }
    m_pEdits[ServerPort]->setText(QString::number(m_record.u32(PortAt)));
}

ByteRecord GB28181::storeControls() const
{
    // Copying the record keeps the bytes without an input, such as 261..263 before the port.
    ByteRecord r = m_record;
    r.setU8(EnableAt, m_pEnable->isChecked() ? 1 : 0);
    for (int row = 0; row < RowCount; ++row) {
        if (row != ServerPort)
            r.setText(kRowTextAt[row], kRowTextWidth[row], m_pEdits[row]->text());
    }
    // Text that is no unsigned number, an empty one included, gives port 0.
    r.setU32(PortAt, m_pEdits[ServerPort]->text().toUInt());
    return r;
}

int GB28181::setParam()
{
    // Until a read has succeeded there is no device record to build on, so nothing is sent.
    if (!m_queried)
        return 1;
    if (!checkEdits())
        return SaveRefused;
    return sendHeaderEdits(ParamId, storeControls(), &m_record);
}
