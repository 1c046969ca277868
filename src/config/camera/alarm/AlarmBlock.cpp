/*
 * Shows and saves one record that belongs to the whole device. queryParam has the adapter deliver
 * the record to copyRecord, which puts it in m_record, and then sets the widgets from it. setParam
 * lays the widget values over a copy of m_record and sends that, so bytes without a widget keep
 * what the device reported. The offsets used in the bindings, the query and the save have to
 * match.
 */
#include "AlarmBlock.h"

#include "CheckBox.h"
#include "ComboBox.h"
#include "FormKit.h"
#include "LanguageTable.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

AlarmBlock::AlarmBlock(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(1932));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(10);
    layout->addWidget(m_pInfo);
    // Each pair holds a text id and the address of the member that receives the new box, so the
    // order here is the order on the page.
    for (const auto &b : {std::make_pair(1933, &m_pBox1933), std::make_pair(1934, &m_pBox1934),
                          std::make_pair(1473, &m_pBox1473), std::make_pair(1935, &m_pBox1935)}) {
        *b.second = new CheckBox(this);
        (*b.second)->setText(getText(b.first));
        layout->addSpacing(10);
        layout->addWidget(*b.second);
    }
    m_pLabel = new QLabel(getText(1470), this);
    m_pLabel->setFixedSize(100, 23);
    m_pSelector = new ComboBox(this);
    m_pSelector->setFixedSize(150, 23);
    auto *row = new QHBoxLayout;
    row->addSpacing(10);
    row->addWidget(m_pLabel);
    row->addSpacing(10);
    row->addWidget(m_pSelector);
    row->addStretch();
    layout->addSpacing(10);
    layout->addLayout(row);
    layout->addStretch();
    // stateChanged also fires when code alters the box, but not when setChecked repeats the
    // present state; queryParam therefore calls the slot itself as well.
    connect(m_pBox1935, &QCheckBox::stateChanged, this, &AlarmBlock::OnEnableRecordChanged);
    const auto flag = [this](QWidget *box, int offset) {
        bindField(box, ParamId, RecordEdits::Header, {offset, 1}, RecordEdits::Kind::Flag);
    };
    flag(m_pBox1933, 9);
    flag(m_pBox1934, 10);
    flag(m_pBox1473, 18);
    flag(m_pBox1935, 17);
    bindField(m_pSelector, ParamId, RecordEdits::Header, {16, 1}, RecordEdits::Kind::List);
}

CheckBox *AlarmBlock::checkBox(int textId) const
{
    switch (textId) {
    case 1933: return m_pBox1933;
    case 1934: return m_pBox1934;
    case 1473: return m_pBox1473;
    case 1935: return m_pBox1935;
    default: return nullptr;
    }
}

void AlarmBlock::initControls()
{
    m_pSelector->clear();
    for (int id : {1505, 1507, 1508, 1509})
        m_pSelector->addItem(getText(id));
    m_pSelector->setCurrentIndex(0);
    m_pBox1935->setChecked(false);
    m_pLabel->hide();
    m_pSelector->hide();
    // The frame binds an IP-camera ability only for IP cameras; the two switches are theirs.
    if (m_deviceType != 4) {
        m_pBox1473->hide();
        m_pBox1935->hide();
    }
}

void AlarmBlock::OnEnableRecordChanged()
{
    // Where the switch itself is hidden, so is the row it offers.
    const bool shown = m_pBox1935->isChecked() && !m_pBox1935->isHidden();
    // isHidden() tells whether the box itself was hidden; isVisible() would also be false while
    // the page is not on screen, and the row would then stay hidden.
    m_pLabel->setVisible(shown);
    m_pSelector->setVisible(shown);
}

// Static so that it can serve as a plain callback; `user` carries the page. `data` must hold at
// least RecordSize bytes, which are copied. If either pointer is null, m_record stays as it was.
void AlarmBlock::copyRecord(const void *data, void *user)
{
    if (data && user) {
        static_cast<AlarmBlock *>(user)->m_record.assign(
            QByteArray(static_cast<const char *>(data), RecordSize));
    }
}

int AlarmBlock::queryParam()
{
    m_record.setU32(0, RecordSize);
    // The device takes the page's own record as the selector.
    ByteRecord selector = m_record;
    ParamQueryRequest request;
    request.paramId = ParamId;
    // Points at a copy, because copyRecord replaces m_record while the request is still running.
    request.selector = selector.data();
    request.headerSize = RecordSize;
    request.headerCallback = &AlarmBlock::copyRecord;
    request.user = this;
    const int result = QKVAdapterQueryParam(m_loginHandle, &request);
    if (result != 0) {
        m_queryOk = false;
        setEnabled(false);
        return result;
    }
    const ByteRecord &r = m_record;
    m_pBox1933->setChecked(r.u8(9) != 0);
    m_pBox1934->setChecked(r.u8(10) != 0);
    m_pBox1473->setChecked(r.u8(18) != 0);
    m_pBox1935->setChecked(r.u8(17) != 0);
    OnEnableRecordChanged();
    FormKit::showValue(m_pSelector, r.u8(16));
    edits().setRead(ParamId, RecordEdits::Header, m_record.bytes());
    m_queryOk = true;
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int AlarmBlock::setParam()
{
    if (!m_loginHandle || !m_queryOk)
        return 1;
    // Edits go into a copy, so m_record still holds the last known record while the new one is
    // being sent.
    ByteRecord r = m_record;
    r.setU8(9, m_pBox1933->isChecked() ? 1 : 0);
    r.setU8(10, m_pBox1934->isChecked() ? 1 : 0);
    r.setU8(18, m_pBox1473->isChecked() ? 1 : 0);
    r.setU8(17, m_pBox1935->isChecked() ? 1 : 0);
    r.setU8(16, quint8(FormKit::valueOf(m_pSelector)));
    return sendHeaderEdits(ParamId, r, &m_record);
}
