/*
 * Shows one 72-byte device record through three combos and writes it back. A query fills the
 * record through a static callback, puts its bytes in the combos and hands a copy to the edit
 * tracker as the state last read. A save starts from that same record, so bytes that have no
 * control keep the values read, apart from the two addressing words. Saving therefore depends on
 * an earlier successful query. The first combo decides whether the other two can be changed.
 */
#include "LensShade.h"

#include "ComboBox.h"
#include "FormKit.h"
#include "LanguageTable.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

LensShade::LensShade(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(1967));
    m_pSwitch = new ComboBox(this);
    m_pSecond = new ComboBox(this);
    m_pLevel = new ComboBox(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    const std::pair<int, ComboBox *> rows[] = {
        {1968, m_pSwitch}, {1969, m_pSecond}, {348, m_pLevel}};
    for (const auto &r : rows) {
        auto *label = new QLabel(getText(r.first), this);
        label->setFixedWidth(100);
        r.second->setFixedSize(180, 23);
        auto *row = new QHBoxLayout;
        row->addSpacing(10);
        row->addWidget(label);
        row->addSpacing(20);
        row->addWidget(r.second);
        row->addStretch();
        layout->addSpacing(10);
        layout->addLayout(row);
    }
    layout->addStretch();
    connect(m_pSwitch, &QComboBox::currentIndexChanged, this, &LensShade::OnODSwitchChanged);
    // The record travels as the request's one item.
    bindField(m_pSwitch, ParamId, 0, {8, 1}, RecordEdits::Kind::List);
    // Offsets follow the record, not the screen: the second row is byte 10 and the third is byte
    // 9. They must agree with the offsets in queryParam and setParam.
    bindField(m_pSecond, ParamId, 0, {10, 1}, RecordEdits::Kind::List);
    bindField(m_pLevel, ParamId, 0, {9, 1}, RecordEdits::Kind::List);
}

void LensShade::initControls()
{
    for (ComboBox *c : {m_pSwitch, m_pSecond}) {
        c->clear();
        c->addItems({getText(1493), getText(1494)});
        c->setCurrentIndex(0);
    }
    m_pLevel->clear();
    // The list runs downwards, so position 0 shows "6" and position 5 shows "1".
    for (int level = 6; level >= 1; --level)
        m_pLevel->addItem(QString::number(level));
    m_pLevel->setCurrentIndex(0);
    OnODSwitchChanged();
}

void LensShade::OnODSwitchChanged()
{
    // The first item, at position 0, is the off state that greys out the other two.
    const bool on = m_pSwitch->currentIndex() != 0;
    m_pSecond->setEnabled(on);
    m_pLevel->setEnabled(on);
}

void LensShade::copyLensShadeRecord(const void *data, void *user)
{
    // Every item lands in the one record: the last one wins.
    if (data && user) {
        // Copies exactly RecordSize bytes, the item size that queryParam asks for, so the record
        // does not depend on the caller's buffer afterwards.
        static_cast<LensShade *>(user)->m_record.assign(
            QByteArray(static_cast<const char *>(data), RecordSize));
    }
}

int LensShade::queryParam()
{
    // Emptied first, so that nothing from an earlier read can pass for the answer to this one.
    m_record.clear();
    ParamSelector selector = {};
    selector.size = sizeof(ParamSelector);
    for (quint32 &word : selector.mask)
        word = 0xFFFFFFFFu;
    ParamQueryRequest request;
    request.paramId = ParamId;
    request.selector = &selector;
    request.itemSize = RecordSize;
    request.itemCallback = &LensShade::copyLensShadeRecord;
    request.user = this;
    const int result = QKVAdapterQueryParam(m_loginHandle, &request);
    if (result != 0) {
        m_queryOk = false;
        return result;
    }
    FormKit::showValue(m_pSwitch, m_record.u8(8));
    // Called directly because the combo signals only a change: a value equal to the one already
    // shown would leave the other two combos as they were.
    OnODSwitchChanged();
    FormKit::showValue(m_pSecond, m_record.u8(10));
    FormKit::showValue(m_pLevel, m_record.u8(9));
    edits().setRead(ParamId, 0, m_record.bytes());
    m_queryOk = true;
    RemoteConfig::setPageReady(true);
    return 0;
}

int LensShade::setParam()
{
    // The record of a failed query is all zeros: sending it would wipe the device's bytes.
    if (!m_loginHandle || !m_queryOk)
        return 1;
    // Edits go into a copy; m_record takes them over only once the device has accepted them.
    ByteRecord r = m_record;
    // The size word and the every-channel word address the record; the page sets both.
    r.setU32(0, RecordSize);
    r.setU32(4, 0xFFFFFFFFu);
    // No combo is bound to bytes 0 to 7, so the two words are marked as edited by hand.
    edits().markEdited(ParamId, 0, {0, 8});
    r.setU8(8, quint8(FormKit::valueOf(m_pSwitch)));
    r.setU8(10, quint8(FormKit::valueOf(m_pSecond)));
    r.setU8(9, quint8(FormKit::valueOf(m_pLevel)));
    // The record travels as the request's one item.
    const int result = sendEdits(ParamId, nullptr, r.data(), RecordSize, 1);
    if (result == 0)
        m_record = r;
    return result;
}
