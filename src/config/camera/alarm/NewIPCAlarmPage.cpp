/*
 * Shows and saves one record that covers the whole IP camera. queryParam lets the adapter write
 * straight into m_record and sets the widgets from it; setParam puts the widget values into a
 * copy, sends it and adopts the copy on success. The list 1470 and its label follow the box 1935
 * and are hidden while it is unticked. initControls has to fill the lists before a query can show
 * its values in them.
 */
#include "NewIPCAlarmPage.h"

#include "CheckBox.h"
#include "ComboBox.h"
#include "FormKit.h"
#include "LanguageTable.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using FormKit::fillTexts;

} // namespace

NewIPCAlarmPage::NewIPCAlarmPage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(2));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    layout->addSpacing(20);
    layout->addWidget(m_pInfo);

    // Builds one label-and-list row and returns it for the caller to place. The list is handed
    // back through `combo`; the label just where `labelOut` is given, as for 1470, whose label has
    // to be hidden together with its list.
    auto selectorRow = [this](int textId, ComboBox **combo, QLabel **labelOut) {
        auto *label = new QLabel(getText(textId), this);
        label->setFixedSize(100, 23);
        *combo = new ComboBox(this);
        (*combo)->setFixedSize(150, 23);
        if (labelOut)
            *labelOut = label;
        auto *row = new QHBoxLayout;
        row->addWidget(label);
        row->addSpacing(40);
        row->addWidget(*combo);
        row->addStretch();
        return row;
    };
    for (const auto &r : {std::make_pair(1987, &m_pSel1987), std::make_pair(1988, &m_pSel1988),
                          std::make_pair(1478, &m_pSel1478)}) {
        layout->addSpacing(20);
        layout->addLayout(selectorRow(r.first, r.second, nullptr));
    }
    for (const auto &b : {std::make_pair(1476, &m_pBox1476), std::make_pair(1473, &m_pBox1473),
                          std::make_pair(1935, &m_pBox1935)}) {
        *b.second = new CheckBox(this);
        (*b.second)->setText(getText(b.first));
        layout->addSpacing(20);
        layout->addWidget(*b.second);
    }
    layout->addSpacing(20);
    layout->addLayout(selectorRow(1470, &m_pSel1470, &m_pLabel1470));
    layout->addStretch();
    connect(m_pBox1935, &QCheckBox::stateChanged, this, &NewIPCAlarmPage::OnEnableRecordChanged);

    // The device-wide record is the parameter's one item.
    using Kind = RecordEdits::Kind;
    // These offsets are repeated in queryParam and setParam and must match them. They can't be
    // taken over from AlarmBlock, where the same text ids sit elsewhere: 1473 is byte 9 here and
    // 18 there, 1935 is byte 36 here and 17 there.
    const struct { ComboBox *combo; int offset; } lists[] = {
        {m_pSel1987, 8}, {m_pSel1988, 20}, {m_pSel1478, 10}, {m_pSel1470, 16}};
    for (const auto &l : lists)
        bindField(l.combo, ParamId, 0, {l.offset, 1}, Kind::List);
    const struct { CheckBox *box; int offset; } boxes[] = {
        {m_pBox1476, 18}, {m_pBox1473, 9}, {m_pBox1935, 36}};
    for (const auto &b : boxes)
        bindField(b.box, ParamId, 0, {b.offset, 1}, Kind::Flag);
}

// Other text ids give null, so callers have to check an id they don't know.
ComboBox *NewIPCAlarmPage::selector(int textId) const
{
    switch (textId) {
    case 1987: return m_pSel1987;
    case 1988: return m_pSel1988;
    case 1478: return m_pSel1478;
    case 1470: return m_pSel1470;
    default: return nullptr;
    }
}

CheckBox *NewIPCAlarmPage::checkBox(int textId) const
{
    switch (textId) {
    case 1476: return m_pBox1476;
    case 1473: return m_pBox1473;
    case 1935: return m_pBox1935;
    default: return nullptr;
    }
}

void NewIPCAlarmPage::initControls()
{
    fillTexts(m_pSel1987, {7, 8, 1492});
    fillTexts(m_pSel1988, {1493, 1494});
    fillTexts(m_pSel1478, {1507, 1508, 1510, 1511});
    fillTexts(m_pSel1470, {1505, 1507, 1508, 1509});
    // Unticking a box that is already unticked emits no signal, so the label and the list are
    // hidden by hand below.
    m_pBox1935->setChecked(false);
    m_pLabel1470->hide();
    m_pSel1470->hide();
}

void NewIPCAlarmPage::OnEnableRecordChanged()
{
    m_pLabel1470->setVisible(m_pBox1935->isChecked());
    m_pSel1470->setVisible(m_pBox1935->isChecked());
}

int NewIPCAlarmPage::queryParam()
{
    m_record.clear();
    m_record.setU32(0, RecordSize);
    const ParamSelector selector = PageChannels::selectorFor();
    // The full mask replaces the channel choice of selectorFor(), since the record belongs to the
    // device and not to a channel.
    ParamSelector all = selector;
    for (quint32 &word : all.mask)
        word = 0xFFFFFFFFu;
    // The adapter writes into m_record without a callback, so its buffer has to hold the full 72
    // bytes of the one item asked for.
    ParamQueryExRequest request;
    request.paramId = ParamId;
    request.selector = &all;
    request.items = m_record.data();
    request.itemSize = RecordSize;
    request.itemCount = 1;
    const int result = QKVAdapterQueryParamEx(m_loginHandle, &request);
    if (result != 0) {
        m_queryOk = false;
        setEnabled(false);
        return result;
    }
    const ByteRecord &r = m_record;
    // Values the lists lack show as such.
    FormKit::showValue(m_pSel1987, r.u8(8));
    FormKit::showValue(m_pSel1988, r.u8(20));
    FormKit::showValue(m_pSel1478, r.u8(10));
    m_pBox1476->setChecked(r.u8(18) != 0);
    m_pBox1473->setChecked(r.u8(9) != 0);
    m_pBox1935->setChecked(r.u8(36) != 0);
    // Needed even though stateChanged is connected: a box that already had the state just read
    // emits nothing.
    OnEnableRecordChanged();
    FormKit::showValue(m_pSel1470, r.u8(16));
    // Stored as item 0, the item the constructor bound the widgets to; AlarmBlock uses
    // RecordEdits::Header for its record instead.
    edits().setRead(ParamId, 0, m_record.bytes());
    m_queryOk = true;
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int NewIPCAlarmPage::setParam()
{
    // After a failed query the record holds zeros only: the device's other bytes would be lost.
    if (!m_loginHandle || !m_queryOk)
        return 1;
    ByteRecord r = m_record;
    r.setU8(8, quint8(FormKit::valueOf(m_pSel1987)));
    r.setU8(20, quint8(FormKit::valueOf(m_pSel1988)));
    r.setU8(10, quint8(FormKit::valueOf(m_pSel1478)));
    r.setU8(18, m_pBox1476->isChecked() ? 1 : 0);
    r.setU8(9, m_pBox1473->isChecked() ? 1 : 0);
    r.setU8(36, m_pBox1935->isChecked() ? 1 : 0);
    r.setU8(16, quint8(FormKit::valueOf(m_pSel1470)));
    writeSizeWord(ParamId, 0, r.data(), RecordSize);
    const int result = sendEdits(ParamId, nullptr, r.data(), RecordSize, 1);
    // m_record changes after a successful send and not before. When the send fails it still holds
    // the last known record, and the next save builds on that, while the widgets keep the
    // operator's changes.
    if (result == 0)
        m_record = r;
    return result;
}
